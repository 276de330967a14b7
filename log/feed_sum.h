// The feed sum: the feed given (FORMENGDE) over a closed date period, for all tanks or one,
// from a scan of every row of fortable in date order with its data-aware controls suspended.
// The inputs are the three texts of the sum panel; the result is the text of the sum box.
#pragma once

#include <QString>

#include "log/feed_filter.h"
#include "platform/data/table.h"

namespace tavrin::log {

// Fixed point with one decimal and a full stop, right-aligned in 5 characters, cut to 12.
QString formatFeedSum(double total);

// Runs the sum and returns the text for the sum box. Conversion and table errors propagate
// (a bad date text, a tank's non-numeric KARNR inside the period, a closed table); the controls
// are resumed on every way out. On return the table stands after its last row.
QString feedSum(platform::TTable& fortable, const QString& fra, const QString& til,
                const QString& kar);
// The same scan over a period and tank already read.
QString feedSum(platform::TTable& fortable, const FeedFilter& filter);

}  // namespace tavrin::log
