// The baseline of the feed-sum figure: the whole-period feed sum of a feeding log computed
// straight from for.dbf and for.mdx with plain POSIX reads. It walks the DATO tag's B-tree
// itself (every node read once), reads each listed record with one read at its offset, skips
// deleted rows and reads DATO and FORMENGDE by hand. Nothing of the program's code is used.
// With blocks, records that follow each other come from one 64 KiB read, for reference.
#pragma once

#include <string>

namespace tavrin::bench {

struct BareSum {
    double total = 0;
    long rows = 0;  // records the tag listed and the walk read
};

// Sums FORMENGDE over the rows whose DATO, as days since 30 December 1899 (empty: 0), lies in
// [from, to]. Throws std::runtime_error when a file is not what a feeding log should be.
BareSum bareFeedSum(const std::string& directory, double from, double to, bool blocks = false);

}  // namespace tavrin::bench
