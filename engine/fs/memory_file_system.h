// An in-memory FileSystem for tests of what the engine does when the disk misbehaves.
// It counts every call that could touch a disk (open, readAt, writeAt, sync, truncate, tryLock),
// can make the Nth of them fail with an I/O error, or the Nth write or sync fail as a full or
// broken disk fails it (a write perhaps half done), and can "lose power": every file goes back to
// what it held at its last sync, or to that with some of the writes since then, as a disk that
// had put some of them in place before the power went. Locks are shared between all Files of
// one path, as between processes, so two handles of one file stand for two users.
//
// It keeps Windows' rules where they are stricter than POSIX's, so that the tests on Linux catch
// code that would fail on Windows: one handle's own locks follow the rules of File::tryLock (a
// lock that breaks them throws LockRuleError; an unlock that does aborts the program, since it
// runs where errors are swallowed), and a file that a handle has open is neither replaced,
// moved nor removed (EngineError Fault::FileInUse).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/fs/file.h"

namespace tavrin::engine {

// A lock the program should never have asked for: Windows would refuse it.
class LockRuleError : public std::logic_error {
public:
    explicit LockRuleError(const std::string& what)
        : std::logic_error("MemoryFileSystem: " + what + "; Windows refuses it") {}
};

class MemoryFileSystem final : public FileSystem {
public:
    MemoryFileSystem();
    ~MemoryFileSystem() override;

    std::unique_ptr<File> open(const std::string& path, OpenMode mode) override;
    bool exists(const std::string& path) override;
    bool isDirectory(const std::string& path) override;
    bool mayLookInto(const std::string& directory) override;
    std::vector<std::string> list(const std::string& directory) override;
    void createDirectories(const std::string& path) override;
    void rename(const std::string& from, const std::string& to) override;
    void remove(const std::string& path) override;
    std::optional<FileIdentity> identity(const std::string& path) override;
    // No links, no owners, and a rename is durable at once.
    std::string resolveLinks(const std::string& path) override { return path; }
    void copyOwnership(const std::string&, const std::string&) override {}
    void syncDirectory(const std::string&) override {}

    // Test verbs.
    void put(const std::string& path, std::vector<std::uint8_t> bytes);  // written and synced
    std::vector<std::uint8_t> contents(const std::string& path) const;
    // directory becomes one this user may not enter or read, as a folder without permission is
    // to a user who is not its owner: it is seen, but nothing in it (or further down) is found,
    // listed or opened (Fault::OpenFailed, EACCES).
    void denyAccess(const std::string& directory);
    // The file at path may be opened for reading only, as a read-only file, or any file on a
    // read-only medium, is to a user: opening it to write fails (Fault::OpenFailed, EACCES).
    void makeReadOnly(const std::string& path);
    void failOnCall(std::uint64_t n);  // the nth counted call from now on throws; 0 = never
    // The nth counted call on the file at path from now on throws (other files' calls do not
    // count); with andAfter, every call after it throws too, on any file, as of a disk gone.
    void failOnCallTo(const std::string& path, std::uint64_t n, bool andAfter = false);
    // How a write or a sync fails: the disk full (ENOSPC), a disk error (EIO), or a write that
    // puts the first half of its bytes in place before the disk is full (a sync then fails with
    // EIO), as the system's write gives them.
    enum class WriteFault { NoSpace, IoError, ShortWrite };
    // The nth write, sync or truncation from now on, of any file, fails as fault says; with
    // andAfter, every one after it fails too (reads still work, as on a full disk). 0 = never.
    void failOnWrite(std::uint64_t n, WriteFault fault, bool andAfter = false);
    std::uint64_t writeCalls() const;  // writes, syncs and truncations so far
    std::uint64_t calls() const;       // counted calls so far
    void resetCalls();
    void loseUnsyncedWrites();  // power loss: every file back to its last synced state
    // Power loss on a disk that had written some of the unsynced writes: each is kept, in order,
    // or dropped, as the bits of `keep` say (write i of a file is kept when bit i % 64 is set).
    void loseSomeUnsyncedWrites(std::uint64_t keep);
    // Power loss in the middle of a write: every unsynced write of a file is kept but its last,
    // which is torn, as a disk cut off while writing it leaves it: only its first half kept
    // (Tear::Prefix), or, for a write longer than one 512-byte sector, all of it with garbage in
    // its last 512 bytes (Tear::Garbage). A disk writes one sector whole or not at all.
    enum class Tear { Prefix, Garbage };
    void loseUnsyncedWritesTearingTheLast(Tear tear);

    struct Node;
    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace tavrin::engine
