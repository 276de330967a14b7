// A FileSystem that passes every call to another and counts, per file name, the calls that reach
// a file (opens, reads with the bytes they asked for, writes, syncs, lock calls, sizes, identity
// checks) and the calls about names (exists, is a folder, a folder's listing, a name's identity),
// so a benchmark can show what an operation asked of each file: on a shared drive, each is a
// round trip to the server. With the simulated network on, each call also waits as a file server
// on the farm's network answers: kCall for every call, kFlush for a sync, which also waits for
// the server's disk. The wait is spun out on the clock rather than slept, so that a busy
// machine's late wake-ups do not lengthen it.
#pragma once

#include <chrono>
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
    std::uint64_t others = 0;   // size, truncate and the open file's identity
    std::uint64_t lookups = 0;  // calls about the name: exists, a listing, its identity, ...
    // Every call but the syncs, which a benchmark names apart.
    std::uint64_t roundTrips() const {
        return opens + reads.calls + writes + locks + others + lookups;
    }
    FileCalls& operator+=(const FileCalls& o);
};

class CountingFileSystem final : public engine::ForwardingFileSystem {
public:
    static constexpr std::chrono::microseconds kCall{500};
    static constexpr std::chrono::microseconds kFlush{5000};

    using ForwardingFileSystem::ForwardingFileSystem;

    // Whether every call waits as on the farm's network; off at first.
    void setNetwork(bool on) { network_ = on; }
    bool network() const { return network_; }

    std::unique_ptr<engine::File> open(const std::string& path, engine::OpenMode mode) override;
    bool exists(const std::string& path) override;
    bool isDirectory(const std::string& path) override;
    bool mayLookInto(const std::string& directory) override;
    std::vector<std::string> list(const std::string& directory) override;
    void createDirectories(const std::string& path) override;
    void rename(const std::string& from, const std::string& to) override;
    void remove(const std::string& path) override;
    std::string resolveLinks(const std::string& path) override;
    void copyOwnership(const std::string& from, const std::string& to) override;
    void syncDirectory(const std::string& directory) override;
    std::optional<engine::FileIdentity> identity(const std::string& path) override;

    // Counts of the file whose name (the last part of its path) is name, any case.
    FileCalls calls(const std::string& name) const;
    ReadCount reads(const std::string& name) const { return calls(name).reads; }
    // Every call counted, of every name.
    FileCalls total() const;
    // Every count back to zero, also those of files open now.
    void reset() {
        for (auto& [name, count] : counts_) *count = FileCalls{};
    }

private:
    friend class CountingFile;
    std::shared_ptr<FileCalls> countOf(const std::string& path);
    void lookup(const std::string& path);
    void wait(std::chrono::microseconds howLong) const;

    bool network_ = false;
    std::map<std::string, std::shared_ptr<FileCalls>> counts_;  // by lower-case file name
};

}  // namespace tavrin::bench
