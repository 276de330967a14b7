/*
 * Adds up one field of a dBASE table in the order of an index tag by decoding both files from raw
 * offsets. bareFeedSum first takes the field positions from the table's header, then finds the
 * tag's root page in the index header. Walk descends from that root, and each record number in a
 * leaf goes through Records to be fetched, tested and added. Walk and Records only refer to the
 * open files, so these must outlive them.
 */
#include "bench/bare_feed_sum.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/plain_log.h"

namespace tavrin::bench {

namespace {

using plain::fail;
using plain::le16;
using plain::le32;

class Fd {
public:
    // A throw here means the destructor never runs, so close is not called with a failed
    // descriptor.
    explicit Fd(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY)) {
        if (fd_ < 0) fail("cannot open " + path);
    }
    ~Fd() { ::close(fd_); }
    // A copy would close the same descriptor a second time.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    void read(std::uint64_t offset, std::uint8_t* out, std::size_t n) const {
        if (::pread(fd_, out, n, static_cast<off_t>(offset)) != static_cast<ssize_t>(n))
            fail("short read");
    }

private:
    int fd_;
};

// Where the walk gets its records: one read each, or (blocks) from a 64 KiB block read ahead
// when a record follows the one before; a record elsewhere is then read alone.
class Records {
public:
    Records(const Fd& dbf, std::uint32_t headerLength, std::uint32_t recordLength,
            std::uint32_t count, bool blocks)
        : dbf_(dbf),
          headerLength_(headerLength),
          length_(recordLength),
          count_(count),
          blocks_(blocks),
          one_(recordLength) {}

    std::uint32_t count() const { return count_; }
    // Record numbers start at 1. The pointer holds only until the next call, which may refill
    // either buffer. With blocks on, asking for 5, 6, 7 reads 5 alone, loads a block starting at
    // 6, and serves 7 from it.
    const std::uint8_t* get(std::uint32_t recno) {
        const std::uint64_t at = headerLength_ + std::uint64_t(recno - 1) * length_;
        const bool follows = recno == last_ + 1;
        last_ = recno;
        if (blocks_ && recno >= first_ && recno < first_ + held_)
            return block_.data() + std::size_t(recno - first_) * length_;
        if (!blocks_ || !follows) {
            dbf_.read(at, one_.data(), length_);
            return one_.data();
        }
        // Whole records only, and none past the last: at 100 bytes a record a block holds 655, but
        // from record 900 of 1000 just 101.
        held_ = std::min<std::uint32_t>(64 * 1024 / length_, count_ - recno + 1);
        first_ = recno;
        block_.resize(std::size_t(held_) * length_);
        dbf_.read(at, block_.data(), block_.size());
        return block_.data();
    }

private:
    const Fd& dbf_;
    std::uint32_t headerLength_, length_, count_;
    bool blocks_;
    std::vector<std::uint8_t> one_, block_;
    std::uint32_t first_ = 0, held_ = 0, last_ = 0;
};

struct Walk {
    const Fd& mdx;
    Records& records;
    int datoAt, amountAt, amountLength;
    std::uint32_t blockBytes, group;
    double from, to;
    BareSum sum{};
    int depth = 0;

    void row(std::uint32_t recno) {
        if (recno == 0 || recno > records.count()) return;
        const std::uint8_t* record = records.get(recno);
        // Counted before the tests below, so deleted rows and those outside the period are
        // included.
        ++sum.rows;
        if (record[0] == '*') return;
        const double date = plain::dateValue(record + datoAt);
        if (date < from || date > to) return;
        sum.total += plain::numberValue(record + amountAt, amountLength);
    }

    // Entries start at byte 8, each beginning with a pointer, and one more pointer follows the
    // last: with 3 entries of 12 bytes it lies at 44. If that is zero the node is a leaf and its
    // pointers are record numbers; otherwise they are child pages, counted in 512 bytes.
    void node(std::uint32_t page) {
        // Also ends the descent if page pointers form a loop.
        if (++depth > 16) fail("index too deep");
        // Each level needs its own buffer, as the loop goes on reading it after a child returns.
        std::vector<std::uint8_t> block(blockBytes);
        mdx.read(std::uint64_t(page) * 512, block.data(), blockBytes);
        const std::uint32_t n = le32(block.data());
        if (8 + group * n + 4 > blockBytes) fail("bad node");
        const std::uint32_t after = le32(block.data() + 8 + group * n);
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint32_t pointer = le32(block.data() + 8 + group * i);
            if (after == 0)
                row(pointer);
            else
                node(pointer);
        }
        // The last child comes after the others, which keeps the additions in key order.
        if (after != 0) node(after);
        --depth;
    }
};

}  // namespace

BareSum bareFeedSum(const std::string& directory, double from, double to, bool blocks) {
    Fd dbf(directory + "/for.dbf");
    Fd mdx(directory + "/for.mdx");

    std::uint8_t head[32];
    dbf.read(0, head, sizeof head);
    const std::uint32_t count = le32(head + 4);
    const std::uint32_t headerLength = le16(head + 8);
    const std::uint32_t recordLength = le16(head + 10);
    std::vector<std::uint8_t> descriptors(headerLength - 32);
    dbf.read(32, descriptors.data(), descriptors.size());
    // Byte 0 of a record is the deletion mark, so the first field starts at 1; if it is 8 long,
    // the next starts at 9.
    int offset = 1, datoAt = -1, amountAt = -1, amountLength = 0;
    for (std::size_t at = 0; at + 32 <= descriptors.size() && descriptors[at] != 0x0D; at += 32) {
        const char* name = reinterpret_cast<const char*>(&descriptors[at]);
        const int length = descriptors[at + 16];
        // Comparing 11 characters takes in the terminating zero, so a longer name that merely
        // begins with DATO does not match.
        if (std::strncmp(name, "DATO", 11) == 0) datoAt = offset;
        if (std::strncmp(name, "FORMENGDE", 11) == 0) {
            amountAt = offset;
            amountLength = length;
        }
        offset += length;
    }
    if (datoAt < 0 || amountAt < 0) fail("no DATO or FORMENGDE");

    std::vector<std::uint8_t> mhead(2048);
    mdx.read(0, mhead.data(), mhead.size());
    const std::uint32_t blockBytes = le16(&mhead[22]);
    const std::uint32_t slotLength = mhead[26];
    const std::uint32_t tags = le16(&mhead[28]);
    std::uint32_t tagHeader = 0;
    for (std::uint32_t t = 1; t <= tags; ++t) {
        const std::uint8_t* slot = &mhead[512 + slotLength * t];
        if (std::strncmp(reinterpret_cast<const char*>(slot + 4), "DATO", 11) == 0)
            tagHeader = le32(slot);
    }
    if (tagHeader == 0) fail("no tag DATO");
    std::uint8_t tag[24];
    mdx.read(std::uint64_t(tagHeader) * 512, tag, sizeof tag);

    Records records(dbf, headerLength, recordLength, count, blocks);
    // The values must follow the order of Walk's members; sum and depth keep their defaults.
    Walk walk{mdx, records, datoAt, amountAt, amountLength, blockBytes, le16(tag + 18), from, to};
    walk.node(le32(tag));
    return walk.sum;
}

}  // namespace tavrin::bench
