/*
 * Counts faults in a log's records and its date index, and throws when the index cannot be
 * followed. floorCheck reads the table record by record, then gives one Walk the page map and the
 * listing counts. The tree walk fills both, so missing records are counted only after it, and the
 * free chain, followed last, is refused any block the tree already holds.
 */
#include "bench/floor_check.h"

#include <vector>

#include "bench/plain_log.h"

namespace tavrin::bench {

namespace {

using plain::le32;

// Turns dayNumber's count into an index key: 1 January 1970 is day 25569, so its key is 2440588.
constexpr double kJulianOf1899_12_30 = 2415019;

// Blank means spaces or zero bytes, even mixed. A part with a non-digit reads as -1 and fails its
// range; year 0 fails too.
bool soundDate(const std::uint8_t* d) {
    bool blank = true;
    for (int i = 0; i < 8; ++i) blank = blank && (d[i] == ' ' || d[i] == 0);
    if (blank) return true;
    const int y = plain::digits(d, 4), m = plain::digits(d + 4, 2), day = plain::digits(d + 6, 2);
    return y > 0 && m >= 1 && m <= 12 && day >= 1 && day <= 31;
}

bool soundNumber(const std::uint8_t* p, int length) {
    const std::uint8_t* end = p + length;
    while (p < end && *p == ' ') ++p;
    if (p < end && *p == '-') ++p;
    bool point = false, digit = false;
    for (; p < end; ++p) {
        if (*p >= '0' && *p <= '9')
            digit = true;
        else if (*p == '.' && !point)
            point = true;
        else
            return false;
    }
    // A blank field has neither digit nor point and passes; "." fails, while "5." passes.
    return digit || !point;
}

struct Walk {
    const plain::Table& table;
    const plain::DateTag& tag;
    int datoAt;
    std::vector<bool> pages;           // met in the tree or the free chain
    std::vector<std::uint8_t> listed;  // by record number
    FloorCheck& result;
    double lastKey = -1;

    // Claims a whole block: with blockBytes 1024, page 10 takes pages 10 and 11. False when the
    // block runs past the file or overlaps a claimed page, which also stops a cycle.
    bool meet(std::uint32_t page) {
        const std::uint32_t n = tag.blockBytes / 512;
        if (std::size_t(page) + n > pages.size()) return false;
        for (std::uint32_t i = 0; i < n; ++i) {
            if (pages[page + i]) return false;
            pages[page + i] = true;
        }
        return true;
    }

    void entry(std::uint32_t recno, const std::uint8_t* key) {
        const double k = plain::keyValue(key);
        if (k < lastKey) ++result.faults;
        lastKey = k;
        // The range tests come first, so listed is never indexed outside the table. A record
        // listed twice is a fault here and again in floorCheck's final count.
        if (recno == 0 || recno > table.rows || listed[recno]++ != 0) {
            ++result.faults;
            return;
        }
        const double date = plain::dateValue(table.record(recno) + datoAt);
        // A blank date is keyed 0, not 2415019.
        if (k != (date == 0 ? 0 : date + kJulianOf1899_12_30)) ++result.faults;
    }

    // The highest key below page.
    double node(std::uint32_t page, int depth) {
        if (depth > 16 || !meet(page)) plain::fail("index tree broken");
        const std::uint8_t* block = tag.node(page);
        const std::uint32_t n = le32(block);
        if (8 + tag.group * n + 4 > tag.blockBytes) plain::fail("bad node");
        // The pointer after the last entry is 0 in a leaf; otherwise it leads to a child that has
        // no key in this block.
        const std::uint32_t after = le32(block + 8 + tag.group * n);
        double highest = -1;
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint8_t* e = block + 8 + tag.group * i;
            if (after == 0) {
                entry(le32(e), e + 4);
                highest = plain::keyValue(e + 4);
            } else {
                highest = node(le32(e), depth + 1);
                if (highest != plain::keyValue(e + 4)) ++result.faults;
            }
        }
        // With no key here to compare, this child's highest key goes up for the parent to check.
        if (after != 0) highest = node(after, depth + 1);
        return highest;
    }
};

}  // namespace

FloorCheck floorCheck(const std::string& directory) {
    const plain::Mapping dbf(directory + "/for.dbf");
    const plain::Mapping mdx(directory + "/for.mdx");
    const plain::Table table(dbf);
    const plain::DateTag tag(mdx, "DATO");
    if (tag.tags != 1) plain::fail("the floor checks logs of one tag");

    FloorCheck result;
    result.rows = table.rows;
    for (std::uint32_t r = 1; r <= table.rows; ++r) {
        const std::uint8_t* record = table.record(r);
        if (record[0] == '*')
            ++result.deleted;
        else if (record[0] != ' ')
            ++result.faults;
        for (const plain::Column& c : table.columns) {
            const std::uint8_t* v = record + c.offset;
            if (c.type == 'D' && !soundDate(v)) ++result.faults;
            if ((c.type == 'N' || c.type == 'F') && !soundNumber(v, c.length)) ++result.faults;
        }
    }

    Walk walk{table, tag, table.column("DATO").offset, std::vector<bool>(mdx.size() / 512),
              std::vector<std::uint8_t>(table.rows + 1u), result};
    // The file's header and tag slots lie at its start, so no block may claim these four pages.
    for (std::uint32_t p = 0; p < 4 && p < walk.pages.size(); ++p) walk.pages[p] = true;
    if (!walk.meet(tag.header)) plain::fail("tag header outside the index");
    walk.node(tag.root, 0);
    for (std::uint32_t r = 1; r <= table.rows; ++r) result.faults += walk.listed[r] != 1;
    for (std::uint32_t page = tag.firstFree, n = 0; page != 0; ++n) {
        if (n > walk.pages.size() || !walk.meet(page)) plain::fail("free chain broken");
        page = le32(tag.node(page) + 4);
    }
    return result;
}

}  // namespace tavrin::bench
