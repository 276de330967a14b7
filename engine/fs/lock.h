// Byte-range locks as an owning guard: one type for every lock the engine takes (records, the
// gate, the append byte, the table lock, the open byte, the index), taken with retries and a
// growing delay, never waiting forever, and unlocking exactly the range it locked. It knows no
// file format: the ranges are named by engine/dbf/dbf_format.h and engine/mdx/mdx_format.h.
#pragma once

#include <chrono>
#include <cstdint>

#include "engine/error.h"
#include "engine/fs/file.h"

namespace tavrin::engine {

// [offset, offset + length) of a file.
struct LockRange {
    std::uint64_t offset = 0;
    std::uint64_t length = 1;
};

// How long a lock is waited for that others hold only while they write a file or look it over
// (the append byte, the gate, the index, the table lock of a backup), never while a user types:
// long enough that a few PCs that open the log and add rows at once do not refuse each other.
inline constexpr std::chrono::milliseconds kWriteLockWait{10000};

// How long to keep trying a lock another user holds. A zero timeout tries exactly once.
struct LockRetry {
    std::chrono::milliseconds timeout{2000};
    std::chrono::milliseconds maxDelay{20};  // the delay between tries doubles up to this
};

// Tries to take range until it succeeds or retry.timeout has passed.
bool lockWithRetry(File& file, LockRange range, LockKind kind, const LockRetry& retry);

// A byte-range lock held for the guard's lifetime. Move-only.
class RangeLock {
public:
    RangeLock() = default;
    // Takes range, retrying; throws EngineError(whenTaken) naming the file when others keep it.
    static RangeLock acquire(File& file, LockRange range, LockKind kind, const LockRetry& retry,
                             Fault whenTaken);
    // Takes range, retrying; a guard that is not held() when others keep it.
    static RangeLock tryAcquire(File& file, LockRange range, LockKind kind, const LockRetry& retry);
    ~RangeLock() { release(); }
    RangeLock(RangeLock&& other) noexcept;
    RangeLock& operator=(RangeLock&& other) noexcept;
    RangeLock(const RangeLock&) = delete;
    RangeLock& operator=(const RangeLock&) = delete;

    bool held() const { return file_ != nullptr; }
    LockKind kind() const { return kind_; }
    // From exclusive to shared over the same range, without a moment in which it is free
    // (File::downgradeLock). Throws EngineError when the system refuses.
    void share();
    void release() noexcept;

private:
    RangeLock(File& file, LockRange range, LockKind kind)
        : file_(&file), range_(range), kind_(kind) {}
    File* file_ = nullptr;  // not owned
    LockRange range_;
    LockKind kind_ = LockKind::Exclusive;
};

}  // namespace tavrin::engine
