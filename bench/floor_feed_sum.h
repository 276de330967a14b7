// The floor of the feed-sum figures: the whole-period feed sum of a feeding log straight from a
// read-only mapping of for.dbf, in record order. It parses the header and the field
// descriptors, skips deleted rows, reads DATO's eight digits as a day number and FORMENGDE's
// digits by hand, and applies the sum's date filter; no index, no program code, no read calls
// per row. This is the plainest fast way to do the sum's work, and every speed figure of the sum
// is against it.
#pragma once

#include <string>

#include "bench/bare_feed_sum.h"

namespace tavrin::bench {

// As bareFeedSum, but in record order: rows counts the records the loop looked at (deleted
// ones included). The total may differ from the date-ordered sum's in its last bits.
BareSum floorFeedSum(const std::string& directory, double from, double to);

}  // namespace tavrin::bench
