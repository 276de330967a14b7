/*
 * Makes one forward pass over the mapped records, stepping a pointer by the record length and
 * adding the amounts that pass the filter.
 */
#include "bench/floor_feed_sum.h"

#include "bench/plain_log.h"

namespace tavrin::bench {

BareSum floorFeedSum(const std::string& directory, double from, double to) {
    const plain::Mapping dbf(directory + "/for.dbf");
    const plain::Table table(dbf);
    const int datoAt = table.column("DATO").offset;
    const plain::Column& amount = table.column("FORMENGDE");

    BareSum sum;
    const std::uint8_t* record = table.records;
    for (std::uint32_t r = 0; r < table.rows; ++r, record += table.length) {
        ++sum.rows;
        if (record[0] == '*') continue;
        const double date = plain::dateValue(record + datoAt);
        // Both bounds are inclusive. A blank date is 0, so infinite bounds let it in.
        if (date < from || date > to) continue;
        sum.total += plain::numberValue(record + amount.offset, amount.length);
    }
    return sum;
}

}  // namespace tavrin::bench
