#include "engine/clock/deadline_watch.h"

#include <system_error>

namespace tavrin::engine {

namespace {
std::int64_t ticks(CoarseClock::time_point t) { return t.time_since_epoch().count(); }
}  // namespace

DeadlineWatch::~DeadlineWatch() {
    if (!watching_) return;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void DeadlineWatch::await(CoarseClock::time_point moment) {
    // The thread sees the new moment or this sees it idle (both sequentially consistent), so a
    // moment is never left unwatched.
    moment_.store(ticks(moment), std::memory_order_seq_cst);
    if (!watching_) {
        published_.store(ticks(CoarseClock::now()), std::memory_order_release);
        try {
            thread_ = std::thread([this] { watch(); });
            watching_ = true;
        } catch (const std::system_error&) {
            // passed() reads the clock itself
        }
        return;
    }
    if (idle_.load(std::memory_order_seq_cst)) {
        {
            std::lock_guard lock(mutex_);
            idle_.store(false, std::memory_order_seq_cst);
        }
        wake_.notify_one();
    }
}

void DeadlineWatch::watch() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        const std::int64_t now = ticks(CoarseClock::now());
        published_.store(now, std::memory_order_release);
        if (now < moment_.load(std::memory_order_seq_cst)) {
            wake_.wait_for(lock, kTick, [&] { return stop_; });
            continue;
        }
        idle_.store(true, std::memory_order_seq_cst);
        if (now < moment_.load(std::memory_order_seq_cst)) {  // a moment set meanwhile
            idle_.store(false, std::memory_order_seq_cst);
            continue;
        }
        wake_.wait(lock, [&] { return stop_ || !idle_.load(std::memory_order_seq_cst); });
    }
}

}  // namespace tavrin::engine
