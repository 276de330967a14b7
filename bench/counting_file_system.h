// A FileSystem that passes every call to another and counts, per file name, the calls that reach
// a file (opens, reads with the bytes they asked for, writes, syncs, lock calls, sizes), so a
// benchmark can show what an operation asked of each file: on a shared drive, each is a round
// trip to the server.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/fs/forwarding_file_system.h"

namespace tavrin::bench {

struct ReadCount {
    std::uint64_t calls = 0;
    std::uint64_t bytes = 0;
    std::uint64_t largest = 0;  // bytes of the largest single read
};

struct FileCalls {
    std::uint64_t opens = 0;
    ReadCount reads;
    std::uint64_t writes = 0;
    std::uint64_t syncs = 0;
    std::uint64_t locks = 0;    // tryLock, unlock and downgradeLock
    std::uint64_t others = 0;   // size and truncate
    // Every call but the syncs, which a benchmark names apart.
    std::uint64_t roundTrips() const { return opens + reads.calls + writes + locks + others; }
};

class CountingFileSystem final : public engine::ForwardingFileSystem {
public:
    using ForwardingFileSystem::ForwardingFileSystem;

    std::unique_ptr<engine::File> open(const std::string& path, engine::OpenMode mode) override;

    // Counts of the file whose name (the last part of its path) is name, any case.
    FileCalls calls(const std::string& name) const;
    ReadCount reads(const std::string& name) const { return calls(name).reads; }
    void reset() { counts_.clear(); }

private:
    std::shared_ptr<FileCalls> countOf(const std::string& path);

    std::map<std::string, std::shared_ptr<FileCalls>> counts_;  // by lower-case file name
};

}  // namespace tavrin::bench
