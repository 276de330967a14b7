#include "engine/dbf/table_open_lock.h"

#include <utility>

#include "engine/error.h"

namespace tavrin::engine {

TableOpenLock TableOpenLock::shared(File& dbf, const LockRetry& retry) {
    if (!lockWithRetry(dbf, kTableOpenLockOffset, 1, LockKind::Shared, retry))
        throw EngineError(Fault::TableBeingRebuilt, {.file = dbf.path()});
    return TableOpenLock(dbf, false);
}

TableOpenLock TableOpenLock::exclusive(File& dbf, const LockRetry& retry) {
    if (!lockWithRetry(dbf, kTableOpenLockOffset, 1, LockKind::Exclusive, retry)) return {};
    return TableOpenLock(dbf, true);
}

TableOpenLock::TableOpenLock(TableOpenLock&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)), exclusive_(other.exclusive_) {}

TableOpenLock& TableOpenLock::operator=(TableOpenLock&& other) noexcept {
    if (this != &other) {
        release();
        file_ = std::exchange(other.file_, nullptr);
        exclusive_ = other.exclusive_;
    }
    return *this;
}

void TableOpenLock::share() {
    if (file_ == nullptr || !exclusive_) return;
    // A lock of ours over the same byte is replaced, not added to, so the byte is never free.
    if (!file_->tryLock(kTableOpenLockOffset, 1, LockKind::Shared))
        throw EngineError(Fault::TableBeingRebuilt, {.file = file_->path()});
    exclusive_ = false;
}

void TableOpenLock::release() noexcept {
    if (file_ == nullptr) return;
    try {
        file_->unlock(kTableOpenLockOffset, 1);
    } catch (...) {
        // Left to the operating system, which drops it when the file is closed.
    }
    file_ = nullptr;
}

}  // namespace tavrin::engine
