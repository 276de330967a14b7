// What the floors of the benchmarks share: a feeding log's files mapped read-only, the table's
// header and columns read from the mapping, the digits of a date and a number read by hand, and
// a walk of the DATO tag's B-tree over the mapped index. No program code: the plainest fast way
// to read the log, against which the program's own reading is measured.
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavrin::bench::plain {

[[noreturn]] inline void fail(const std::string& what) { throw std::runtime_error(what); }

inline std::uint32_t le16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
inline std::uint32_t le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

// A whole file, mapped read-only for as long as the object lives.
class Mapping {
public:
    explicit Mapping(const std::string& path);
    ~Mapping();
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

struct Column {
    std::string name;
    char type = 'C';
    int offset = 0;  // within the record; byte 0 is the deletion mark
    int length = 0;
    int decimals = 0;
};

// The table of a mapped for.dbf: its records, as many as the header counts and the file holds.
struct Table {
    explicit Table(const Mapping& dbf);
    const Column& column(const char* name) const;  // throws when missing
    const std::uint8_t* record(std::uint32_t recno) const {  // 1..rows
        return records + std::size_t(recno - 1) * length;
    }
    const std::uint8_t* records = nullptr;
    std::uint32_t rows = 0;
    std::uint32_t length = 0;
    std::uint8_t language = 0;
    std::vector<Column> columns;
};

// n decimal digits as a number; -1 when any is not a digit.
inline int digits(const std::uint8_t* p, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9') return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

// Days since 30 December 1899 of a proleptic-Gregorian date.
inline std::int64_t dayNumber(int y, int m, int d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = static_cast<int>(y - era * 400);
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + 25569;
}

// A stored date (yyyyMMdd) as days since 30 December 1899; blank or zero dates read as 0.
inline double dateValue(const std::uint8_t* d) {
    const int y = digits(d, 4), m = digits(d + 4, 2), day = digits(d + 6, 2);
    if (y > 0 && m > 0 && day > 0) return static_cast<double>(dayNumber(y, m, day));
    return 0;
}

// A stored number read digit by digit: spaces, a minus, digits with at most one point; blank
// reads as 0. Exact for the field widths of a feeding log (up to 15 digits).
inline double numberValue(const std::uint8_t* p, int length) {
    static constexpr double kTens[] = {1, 1e1, 1e2, 1e3, 1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                       1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    const std::uint8_t* end = p + length;
    while (p < end && *p == ' ') ++p;
    const bool negative = p < end && *p == '-';
    p += negative;
    std::int64_t mantissa = 0;
    int after = -1;  // digits after the point; -1 before it
    for (; p < end; ++p) {
        if (*p == '.') {
            after = 0;
            continue;
        }
        if (*p < '0' || *p > '9') break;
        mantissa = mantissa * 10 + (*p - '0');
        after += after >= 0;
    }
    const double v = after > 0 ? static_cast<double>(mantissa) / kTens[after]
                               : static_cast<double>(mantissa);
    return negative ? -v : v;
}

// The DATO tag of a mapped for.mdx. Keys are dates as little-endian doubles (Julian days).
struct DateTag {
    DateTag(const Mapping& mdx, const char* name);
    const std::uint8_t* node(std::uint32_t page) const;  // throws outside the file
    const std::uint8_t* file;
    std::size_t size;
    std::uint32_t blockBytes = 0;
    std::uint32_t root = 0;
    std::uint32_t group = 0;  // bytes of an entry: pointer and key
    std::uint32_t tags = 0;   // tags in the file
    std::uint32_t firstFree = 0;
    std::uint32_t header = 0;  // page of the tag's header
};

inline double keyValue(const std::uint8_t* key) {
    double v;
    std::memcpy(&v, key, sizeof v);
    return v;
}

// Every leaf entry of the tag in key order: leaf(recno, key) for each.
template <class Leaf>
void walkLeaves(const DateTag& tag, std::uint32_t page, Leaf&& leaf, int depth = 0) {
    if (depth > 16) fail("index too deep");
    const std::uint8_t* block = tag.node(page);
    const std::uint32_t n = le32(block);
    if (8 + tag.group * n + 4 > tag.blockBytes) fail("bad node");
    const std::uint32_t after = le32(block + 8 + tag.group * n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint8_t* entry = block + 8 + tag.group * i;
        if (after == 0)
            leaf(le32(entry), entry + 4);
        else
            walkLeaves(tag, le32(entry), leaf, depth + 1);
    }
    if (after != 0) walkLeaves(tag, after, leaf, depth + 1);
}

// UTF-8 of one byte of Windows code page 1252 (the feeding log's): up to three bytes at out.
char* cp1252ToUtf8(std::uint8_t byte, char* out);

}  // namespace tavrin::bench::plain
