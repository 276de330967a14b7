// The columns the tests below the log make their feeding logs with (tests/support) are the
// columns of a new log, kind, size and decimals alike.
#include "support/feed_log_columns.h"

#include <gtest/gtest.h>

#include "log/feed_log_file.h"

namespace tavrin::log {
namespace {

TEST(FeedLogColumns, TheTestsCopyIsTheLogsOwn) {
    const auto ours = feedLogColumns();
    const auto copy = support::feedLogColumns();
    ASSERT_EQ(copy.size(), ours.size());
    for (std::size_t i = 0; i < ours.size(); ++i) {
        SCOPED_TRACE(ours[i].name);
        EXPECT_EQ(copy[i].name, ours[i].name);
        EXPECT_EQ(copy[i].type, ours[i].type);
        EXPECT_EQ(copy[i].length, ours[i].length);
        EXPECT_EQ(copy[i].decimals, ours[i].decimals);
    }
}

}  // namespace
}  // namespace tavrin::log
