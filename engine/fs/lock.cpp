#include "engine/fs/lock.h"

#include <thread>
#include <utility>

#include "engine/error.h"

namespace tavrin::engine {

bool lockWithRetry(File& file, std::uint64_t offset, std::uint64_t length, LockKind kind,
                   const LockRetry& retry) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + retry.timeout;
    auto delay = std::chrono::microseconds(200);
    const auto maxDelay = std::chrono::duration_cast<std::chrono::microseconds>(retry.maxDelay);
    for (;;) {
        if (file.tryLock(offset, length, kind)) return true;
        auto now = Clock::now();
        if (now >= deadline) return false;
        // A little spread, so that two waiters do not keep meeting at the same moment.
        auto spread = std::chrono::microseconds(now.time_since_epoch().count() % 97);
        std::this_thread::sleep_for(std::min<Clock::duration>(delay + spread, deadline - now));
        delay = std::min(delay * 2, std::max(maxDelay, std::chrono::microseconds(200)));
    }
}

ByteLock ByteLock::acquire(File& file, std::uint64_t offset, const LockRetry& retry,
                           Fault whenTaken) {
    if (!lockWithRetry(file, offset, 1, LockKind::Exclusive, retry))
        throw EngineError(whenTaken, {.file = file.path()});
    return ByteLock(file, offset);
}

ByteLock::ByteLock(ByteLock&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)), offset_(other.offset_) {}

ByteLock& ByteLock::operator=(ByteLock&& other) noexcept {
    if (this != &other) {
        release();
        file_ = std::exchange(other.file_, nullptr);
        offset_ = other.offset_;
    }
    return *this;
}

void ByteLock::release() noexcept {
    if (file_ == nullptr) return;
    try {
        file_->unlock(offset_, 1);
    } catch (...) {
        // An unlock that fails leaves the lock to the operating system, which drops it on close.
    }
    file_ = nullptr;
}

}  // namespace tavrin::engine
