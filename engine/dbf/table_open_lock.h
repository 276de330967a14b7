// Who else has a table open. Every process that opens a table holds a shared byte-range lock on
// one agreed byte of its .dbf for as long as the table is open; whoever means to replace the
// table's index (rebuilding a stale one, `tavrin-tool reindex`) needs that byte exclusively, and
// so gets it only when no other process of this program has the table open. Like every lock here
// it is dropped by the operating system when a process dies.
#pragma once

#include <cstdint>

#include "engine/fs/file.h"
#include "engine/fs/lock.h"

namespace tavrin::engine {

// The first byte above every lock byte dBASE programs use (record, gate and append bytes, and the
// table ranges, which all end at 0xEFFFFFFF), and far beyond the size of any real table, so it
// neither blocks nor is blocked by their locks, nor covers data. Other programs do not take it:
// it tells of copies of this program only.
inline constexpr std::uint64_t kTableOpenLockOffset = 0xF0000000;

// The dBASE table lock as TDbf takes it: every record byte, the gate and the append byte. Held
// exclusively, no other program can edit, add or delete a row while it is held.
inline constexpr std::uint64_t kTableLockOffset = 0xEFFFFFFEull - 1000000000ull;
inline constexpr std::uint64_t kTableLockLength = 1000000002ull;

class TableOpenLock {
public:
    TableOpenLock() = default;
    // Takes the byte shared, waiting while another process holds it exclusively (it is rebuilding
    // the index). Throws EngineError(Locked) naming the file when the wait runs out.
    static TableOpenLock shared(File& dbf, const LockRetry& retry);
    // Takes the byte exclusively; a lock that is not held() when others keep it after retrying.
    static TableOpenLock exclusive(File& dbf, const LockRetry& retry);
    ~TableOpenLock() { release(); }
    TableOpenLock(TableOpenLock&& other) noexcept;
    TableOpenLock& operator=(TableOpenLock&& other) noexcept;
    TableOpenLock(const TableOpenLock&) = delete;
    TableOpenLock& operator=(const TableOpenLock&) = delete;

    bool held() const { return file_ != nullptr; }
    bool exclusive() const { return exclusive_; }
    // From exclusive back to shared, without a moment in which the byte is free.
    void share();
    void release() noexcept;

private:
    TableOpenLock(File& file, bool exclusive) : file_(&file), exclusive_(exclusive) {}
    File* file_ = nullptr;  // not owned
    bool exclusive_ = false;
};

}  // namespace tavrin::engine
