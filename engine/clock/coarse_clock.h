// A monotonic clock for deciding whether what was read a moment ago may still be used: as cheap
// as a memory read where the system offers a coarse clock (a few milliseconds' resolution,
// plenty for windows of 100 ms), the steady clock elsewhere.
#pragma once

#include <chrono>

#if defined(__linux__)
#include <time.h>
#endif

namespace tavrin::engine {

struct CoarseClock {
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<CoarseClock, duration>;

    static time_point now() noexcept {
#if defined(__linux__) && defined(CLOCK_MONOTONIC_COARSE)
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
        return time_point(std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec));
#else
        return time_point(std::chrono::duration_cast<duration>(
            std::chrono::steady_clock::now().time_since_epoch()));
#endif
    }
};

}  // namespace tavrin::engine
