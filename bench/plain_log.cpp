/*
 * Gives the floors typed views of the two mapped files. Mapping owns the bytes; Table and DateTag
 * read the headers once and keep pointers into them, so a Mapping must outlive both. The
 * constructors throw on a header they cannot use.
 */
#include "bench/plain_log.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrin::bench::plain {

Mapping::Mapping(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) fail("cannot open " + path);
    struct stat st {};
    // Table reads its fixed header fields, up to byte 29, without testing the size again.
    if (::fstat(fd, &st) != 0 || st.st_size < 32) {
        ::close(fd);
        fail("cannot map " + path);
    }
    size_ = static_cast<std::size_t>(st.st_size);
    // MAP_POPULATE reads the pages in now rather than one fault at a time later. The mapping stays
    // valid after the descriptor is closed.
    void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    ::close(fd);
    if (p == MAP_FAILED) fail("cannot map " + path);
    data_ = static_cast<const std::uint8_t*>(p);
}

Mapping::~Mapping() { ::munmap(const_cast<std::uint8_t*>(data_), size_); }

Table::Table(const Mapping& dbf) {
    const std::uint8_t* file = dbf.data();
    const std::uint32_t count = le32(file + 4);
    const std::uint32_t headerLength = le16(file + 8);
    length = le16(file + 10);
    language = file[29];
    // A zero length would divide by zero below; 33 bytes is the fixed header and the terminator
    // after the columns.
    if (length == 0 || headerLength < 33 || headerLength > dbf.size()) fail("bad header");
    int offset = 1;
    for (std::size_t at = 32; at + 32 <= headerLength && file[at] != 0x0D; at += 32) {
        Column c;
        // A name that fills all 11 bytes has no zero at its end, hence strnlen.
        c.name.assign(reinterpret_cast<const char*>(file + at),
                      strnlen(reinterpret_cast<const char*>(file + at), 11));
        c.type = static_cast<char>(file[at + 11]);
        c.offset = offset;
        c.length = file[at + 16];
        c.decimals = file[at + 17];
        offset += c.length;
        columns.push_back(c);
    }
    const std::uint64_t held = (dbf.size() - headerLength) / length;
    // If the header counts 100 records and the file holds 98 and a part, rows is 98.
    rows = static_cast<std::uint32_t>(held < count ? held : count);
    records = file + headerLength;
}

const Column& Table::column(const char* name) const {
    for (const Column& c : columns)
        if (c.name == name) return c;
    fail(std::string("no column ") + name);
}

DateTag::DateTag(const Mapping& mdx, const char* name) : file(mdx.data()), size(mdx.size()) {
    if (size < 2048) fail("index too short");
    blockBytes = le16(file + 22);
    const std::uint32_t slotLength = file[26];
    tags = le16(file + 28);
    firstFree = le32(file + 36);
    for (std::uint32_t t = 1; t <= tags; ++t) {
        // Slots are counted from 1: with slotLength 32 the first is at byte 544.
        const std::uint8_t* slot = file + 512 + slotLength * t;
        if (std::strncmp(reinterpret_cast<const char*>(slot + 4), name, 11) == 0)
            header = le32(slot);
    }
    // Page 0 means no slot had the name; the 24 bytes cover the header fields read below.
    if (header == 0 || std::size_t(header) * 512 + 24 > size) fail("no tag " + std::string(name));
    const std::uint8_t* h = file + std::size_t(header) * 512;
    if (h[9] != 'D') fail("not a date tag");
    root = le32(h);
    group = le16(h + 18);
}

// Pages are 512 bytes whatever the block size, so page 4 starts at byte 2048, and the whole block
// must fit in the file.
const std::uint8_t* DateTag::node(std::uint32_t page) const {
    if (page == 0 || std::size_t(page) * 512 + blockBytes > size) fail("page outside the index");
    return file + std::size_t(page) * 512;
}

char* cp1252ToUtf8(std::uint8_t byte, char* out) {
    // 0x80-0x9F of the code page, as Unicode; 0 where it has no character.
    static constexpr char16_t kHigh[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    char32_t c = byte;
    // Outside 0x80-0x9F the byte is its own code point: 0xF8 gives C3 B8, while 0x80 becomes
    // 0x20AC and gives E2 82 AC.
    if (byte >= 0x80 && byte < 0xA0) c = kHigh[byte - 0x80];
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

}  // namespace tavrin::bench::plain
