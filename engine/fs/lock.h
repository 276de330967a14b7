// The byte-range locks that dBASE programs share, at the offsets they agree on (far beyond the end
// of the file, so they never cover data), and an owning guard that takes one with retries and a
// growing delay, never waiting forever. File-agnostic: tables and indexes use it alike.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "engine/error.h"
#include "engine/fs/file.h"

namespace tavrin::engine {

inline constexpr std::uint64_t kDbfGateLockOffset = 0xEFFFFFFE;    // header / gate byte
inline constexpr std::uint64_t kDbfAppendLockOffset = 0xEFFFFFFF;  // append byte
inline constexpr std::uint64_t kMdxLockOffset = 0xEFFFFFFE;        // index byte of an MDX file
// Record k (1-based) is locked at the byte just below the gate, counting down.
constexpr std::uint64_t recordLockOffset(std::uint32_t recno) { return kDbfGateLockOffset - recno; }

// How long to keep trying a lock another user holds. A zero timeout tries exactly once.
struct LockRetry {
    std::chrono::milliseconds timeout{2000};
    std::chrono::milliseconds maxDelay{20};  // the delay between tries doubles up to this
};

// Tries to take [offset, offset + length) until it succeeds or retry.timeout has passed.
bool lockWithRetry(File& file, std::uint64_t offset, std::uint64_t length, LockKind kind,
                   const LockRetry& retry);

// An exclusive one-byte lock held for the guard's lifetime. Move-only.
class ByteLock {
public:
    ByteLock() = default;
    // Throws EngineError(whenTaken) naming the file when the byte stays taken.
    static ByteLock acquire(File& file, std::uint64_t offset, const LockRetry& retry,
                            Fault whenTaken);
    ~ByteLock() { release(); }
    ByteLock(ByteLock&& other) noexcept;
    ByteLock& operator=(ByteLock&& other) noexcept;
    ByteLock(const ByteLock&) = delete;
    ByteLock& operator=(const ByteLock&) = delete;

    bool held() const { return file_ != nullptr; }
    void release() noexcept;

private:
    ByteLock(File& file, std::uint64_t offset) : file_(&file), offset_(offset) {}
    File* file_ = nullptr;  // not owned
    std::uint64_t offset_ = 0;
};

}  // namespace tavrin::engine
