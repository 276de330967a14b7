#include "bench/floor_feed_sum.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace tavrin::bench {

namespace {

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

std::uint32_t le16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
std::uint32_t le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

// The whole file, mapped read-only for as long as the object lives.
class Mapping {
public:
    explicit Mapping(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        if (fd < 0) fail("cannot open " + path);
        struct stat st {};
        if (::fstat(fd, &st) != 0 || st.st_size < 32) {
            ::close(fd);
            fail("cannot map " + path);
        }
        size_ = static_cast<std::size_t>(st.st_size);
        void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        ::close(fd);
        if (p == MAP_FAILED) fail("cannot map " + path);
        data_ = static_cast<const std::uint8_t*>(p);
    }
    ~Mapping() { ::munmap(const_cast<std::uint8_t*>(data_), size_); }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// Days since 30 December 1899 of a proleptic-Gregorian date.
std::int64_t dayNumber(int y, int m, int d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = static_cast<int>(y - era * 400);
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + 25569;
}

int digits(const std::uint8_t* p, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9') return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

}  // namespace

BareSum floorFeedSum(const std::string& directory, double from, double to) {
    Mapping dbf(directory + "/for.dbf");
    const std::uint8_t* file = dbf.data();
    const std::uint32_t count = le32(file + 4);
    const std::uint32_t headerLength = le16(file + 8);
    const std::uint32_t length = le16(file + 10);
    if (length == 0 || headerLength < 33 || headerLength > dbf.size()) fail("bad header");
    int offset = 1, datoAt = -1, amountAt = -1, amountLength = 0;
    for (std::size_t at = 32; at + 32 <= headerLength && file[at] != 0x0D; at += 32) {
        const char* name = reinterpret_cast<const char*>(file + at);
        const int fieldLength = file[at + 16];
        if (std::strncmp(name, "DATO", 11) == 0) datoAt = offset;
        if (std::strncmp(name, "FORMENGDE", 11) == 0) {
            amountAt = offset;
            amountLength = fieldLength;
        }
        offset += fieldLength;
    }
    if (datoAt < 0 || amountAt < 0) fail("no DATO or FORMENGDE");
    const std::uint64_t held = (dbf.size() - headerLength) / length;
    const std::uint32_t rows = static_cast<std::uint32_t>(held < count ? held : count);

    BareSum sum;
    const std::uint8_t* record = file + headerLength;
    for (std::uint32_t r = 0; r < rows; ++r, record += length) {
        ++sum.rows;
        if (record[0] == '*') continue;
        const std::uint8_t* d = record + datoAt;
        const int y = digits(d, 4), m = digits(d + 4, 2), day = digits(d + 6, 2);
        double date = 0;  // blank or zero dates read as 30 December 1899
        if (y > 0 && m > 0 && day > 0) date = static_cast<double>(dayNumber(y, m, day));
        if (date < from || date > to) continue;
        const char* a = reinterpret_cast<const char*>(record + amountAt);
        const char* end = a + amountLength;
        while (a < end && *a == ' ') ++a;
        double amount = 0;
        if (a < end) std::from_chars(a, end, amount);
        sum.total += amount;
    }
    return sum;
}

}  // namespace tavrin::bench
