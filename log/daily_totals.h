// The feeding log day by day: for every day of a period, the feed given and the dead fish taken
// out (UT_ANTALL) over the rows the filter takes, as a chart shows them. Days without rows are
// there with zeros, so the days follow one another without gaps.
#pragma once

#include <vector>

#include "log/feed_filter.h"
#include "platform/data/table.h"

namespace tavrin::log {

struct DayTotals {
    platform::TDateTime day = 0;  // a whole day
    double feed = 0;
    double deadCount = 0;
    int registrations = 0;
};

// The whole days from the filter's from bound to its to bound, both included (a from bound with
// a time of day starts on the next day). Empty when from lies after to or a bound is open.
// Errors of the table and the filter propagate.
std::vector<DayTotals> dailyTotals(platform::TTable& fortable, const FeedFilter& filter);

}  // namespace tavrin::log
