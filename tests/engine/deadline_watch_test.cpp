#include "engine/clock/deadline_watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace tavrin::engine {
namespace {

using namespace std::chrono_literals;

// Waits up to a limit far beyond the watch's tick for passed(), so that a loaded machine does not
// fail the test; a moment left unwatched never passes.
bool passesWithin(const DeadlineWatch& watch, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!watch.passed()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A walk asks every row; the moments it awaits come one after another, each later or earlier
// than the one before, and after the watch has been idle for a while.
TEST(DeadlineWatch, EveryMomentAwaitedPassesAndNoneBefore) {
    DeadlineWatch watch;
    watch.await(CoarseClock::now() + 1h);
    EXPECT_FALSE(watch.passed());

    watch.await(CoarseClock::now() + 20ms);  // earlier than the one before
    EXPECT_TRUE(passesWithin(watch, 5s));

    std::this_thread::sleep_for(50ms);  // the watch's thread idle by now
    for (int i = 0; i < 200; ++i) {     // woken again and again, as a walk does at every leaf
        watch.await(CoarseClock::now() + 1h);
        EXPECT_FALSE(watch.passed());
        watch.await(CoarseClock::now() - 1ms);
        ASSERT_TRUE(passesWithin(watch, 5s)) << "moment " << i << " left unwatched";
    }
}

}  // namespace
}  // namespace tavrin::engine
