// A FileSystem that passes every call to another and counts, per file name, the reads and the
// bytes they asked for, so a benchmark can show what an operation read of each file.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/fs/file.h"

namespace tavrin::bench {

struct ReadCount {
    std::uint64_t calls = 0;
    std::uint64_t bytes = 0;
    std::uint64_t largest = 0;  // bytes of the largest single read
};

class CountingFileSystem final : public engine::FileSystem {
public:
    explicit CountingFileSystem(engine::FileSystem& inner) : inner_(inner) {}

    std::unique_ptr<engine::File> open(const std::string& path, engine::OpenMode mode) override;
    bool exists(const std::string& path) override { return inner_.exists(path); }
    bool isDirectory(const std::string& path) override { return inner_.isDirectory(path); }
    std::vector<std::string> list(const std::string& directory) override {
        return inner_.list(directory);
    }
    void createDirectories(const std::string& path) override { inner_.createDirectories(path); }
    void rename(const std::string& from, const std::string& to) override {
        inner_.rename(from, to);
    }
    void remove(const std::string& path) override { inner_.remove(path); }

    // Counts of the file whose name (the last part of its path) is name, any case.
    ReadCount reads(const std::string& name) const;
    void reset() { counts_.clear(); }

private:
    engine::FileSystem& inner_;
    std::map<std::string, std::shared_ptr<ReadCount>> counts_;  // by lower-case file name
};

}  // namespace tavrin::bench
