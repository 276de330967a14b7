#include "log/feed_filter.h"

#include <cmath>

#include "platform/data/table.h"

namespace tavrin::log {

FeedFilter FeedFilter::fromTexts(const QString& fra, const QString& til, const QString& kar) {
    FeedFilter filter;
    filter.tank = platform::StrToIntDef(kar, 0);
    filter.from = platform::StrToDateTime(fra);
    filter.to = platform::StrToDateTime(til);
    return filter;
}

void FeedFilter::seekPeriod(platform::TTable& fortable) const {
    // A row matches from the first whole day at or after the from bound; undated rows (day 0)
    // sort first and lie before any bound after that day.
    const double first = std::ceil(from);
    const auto day = std::isfinite(first) ? platform::DateTimeToDate(first) : std::nullopt;
    if (day && engine::isValid(*day))
        fortable.FindNearest(*day);
    else
        fortable.First();
}

}  // namespace tavrin::log
