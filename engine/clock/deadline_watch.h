// Whether a moment has come, asked once a row by a walk that may not read the clock that often: a
// clock read costs more than taking a row. A thread of the watch's own reads the clock every
// kTick while a moment is awaited and publishes what it read; asking is then one memory read.
// The published time is up to kTick behind, plus however late the thread is woken, so a moment
// asked about should lie that much before the one that matters. Where no thread can be started,
// passed() reads the clock itself.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "engine/clock/coarse_clock.h"

namespace tavrin::engine {

class DeadlineWatch {
public:
    static constexpr std::chrono::milliseconds kTick{5};

    DeadlineWatch() = default;
    ~DeadlineWatch();
    DeadlineWatch(const DeadlineWatch&) = delete;
    DeadlineWatch& operator=(const DeadlineWatch&) = delete;

    // The moment passed() waits for from now on, in place of any before.
    void await(CoarseClock::time_point moment);
    bool passed() const noexcept {
        const std::int64_t moment = moment_.load(std::memory_order_relaxed);
        if (!watching_) return clockPassed(moment);
        return published_.load(std::memory_order_acquire) >= moment;
    }

private:
    // Without the thread: out of the way of the walk that asks at every row.
    [[gnu::noinline]] static bool clockPassed(std::int64_t moment) noexcept {
        return CoarseClock::now().time_since_epoch().count() >= moment;
    }
    void watch();

    std::atomic<std::int64_t> moment_{0};
    std::atomic<std::int64_t> published_{0};  // the clock as the thread read it last
    std::atomic<bool> idle_{false};           // the thread waits for a moment to watch for
    bool watching_ = false;                   // the thread runs
    bool stop_ = false;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
};

}  // namespace tavrin::engine
