#include "engine/fs/lock.h"

#include <thread>
#include <utility>

namespace tavrin::engine {

bool lockWithRetry(File& file, LockRange range, LockKind kind, const LockRetry& retry) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + retry.timeout;
    auto delay = std::chrono::microseconds(200);
    const auto maxDelay = std::chrono::duration_cast<std::chrono::microseconds>(retry.maxDelay);
    for (;;) {
        if (file.tryLock(range.offset, range.length, kind)) return true;
        auto now = Clock::now();
        if (now >= deadline) return false;
        // A little spread, so that two waiters do not keep meeting at the same moment.
        auto spread = std::chrono::microseconds(now.time_since_epoch().count() % 97);
        std::this_thread::sleep_for(std::min<Clock::duration>(delay + spread, deadline - now));
        delay = std::min(delay * 2, std::max(maxDelay, std::chrono::microseconds(200)));
    }
}

RangeLock RangeLock::acquire(File& file, LockRange range, LockKind kind, const LockRetry& retry,
                             Fault whenTaken) {
    RangeLock lock = tryAcquire(file, range, kind, retry);
    if (!lock.held()) throw EngineError(whenTaken, {.file = file.path()});
    return lock;
}

RangeLock RangeLock::tryAcquire(File& file, LockRange range, LockKind kind,
                                const LockRetry& retry) {
    if (!lockWithRetry(file, range, kind, retry)) return {};
    return RangeLock(file, range, kind);
}

RangeLock::RangeLock(RangeLock&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)), range_(other.range_), kind_(other.kind_) {}

RangeLock& RangeLock::operator=(RangeLock&& other) noexcept {
    if (this != &other) {
        release();
        file_ = std::exchange(other.file_, nullptr);
        range_ = other.range_;
        kind_ = other.kind_;
    }
    return *this;
}

void RangeLock::share() {
    if (file_ == nullptr || kind_ == LockKind::Shared) return;
    file_->downgradeLock(range_.offset, range_.length);
    kind_ = LockKind::Shared;
}

void RangeLock::release() noexcept {
    if (file_ == nullptr) return;
    try {
        file_->unlock(range_.offset, range_.length);
    } catch (...) {
        // An unlock that fails leaves the lock to the operating system, which drops it on close.
    }
    file_ = nullptr;
}

}  // namespace tavrin::engine
