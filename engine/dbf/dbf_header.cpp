#include "engine/dbf/dbf_header.h"

#include "engine/dbf/codepage.h"
#include "engine/error.h"

namespace tavrin::engine {

namespace {

std::uint16_t u16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

[[noreturn]] void corrupt(Fault fault, const std::string& file, ErrorFacts facts = {}) {
    facts.file = file;
    throw EngineError(fault, std::move(facts));
}

struct DescriptorShape {
    std::size_t first;  // offset of the first descriptor
    std::size_t size;   // bytes per descriptor
    std::size_t nameLength;
    std::size_t type, length, decimals;
};

DescriptorShape shapeOf(const DbfHeader& h) {
    if (h.isDbase7()) return {68, 48, 32, 32, 33, 34};
    return {32, 32, 11, 11, 16, 17};
}

[[noreturn]] void badHeaderLength(const DbfHeader& h, const std::string& file) {
    corrupt(Fault::DbfHeaderLengthWrong, file, {.value = h.headerLength});
}

}  // namespace

std::optional<Date> DbfHeader::lastUpdate() const {
    // Most writers store year - 1900; some store year % 100.
    int year = updated[0] < 70 ? 2000 + updated[0] : 1900 + updated[0];
    Date d{year, updated[1], updated[2]};
    if (!isValid(d)) return std::nullopt;
    return d;
}

bool isKnownDbfVersion(std::uint8_t v) {
    return v == 0x03 || v == 0x83 || v == 0x8B || v == 0x04 || v == 0x8C;
}
bool isWritableDbfVersion(std::uint8_t v) { return v == 0x03 || v == 0x8B; }

DbfHeader parseDbfHeader(std::span<const std::uint8_t> b, const std::string& file) {
    if (b.size() < kDbfFixedHeaderSize)
        corrupt(Fault::DbfHeaderTruncated, file, {.value = b.size(), .limit = kDbfFixedHeaderSize});
    DbfHeader h;
    h.version = b[0];
    if (!isKnownDbfVersion(h.version))
        throw EngineError(Fault::DbfUnknownVersion, {.file = file, .bytes = {h.version}});
    h.updated = {b[1], b[2], b[3]};
    h.recordCount = u32(b, 4);
    h.headerLength = u16(b, 8);
    h.recordLength = u16(b, 10);
    h.transactionFlag = b[14];
    h.encryptionFlag = b[15];
    h.productionIndex = b[28];
    h.languageDriver = b[29];
    return h;
}

void checkHeaderFits(const DbfHeader& h, std::uint64_t fileSize, const std::string& file) {
    if (h.headerLength < shapeOf(h).first + 1) badHeaderLength(h, file);
    if (fileSize < h.headerLength)
        corrupt(Fault::DbfShorterThanHeader, file, {.value = fileSize, .limit = h.headerLength});
}

std::vector<FieldInfo> parseFieldDescriptors(const DbfHeader& h, std::span<const std::uint8_t> b,
                                             const std::string& file) {
    const DescriptorShape shape = shapeOf(h);
    const std::size_t end = std::min<std::size_t>(b.size(), h.headerLength);

    // Count descriptors up to the terminator, which must lie inside the header.
    std::size_t count = 0;
    for (;;) {
        std::size_t at = shape.first + count * shape.size;
        if (at >= end) badHeaderLength(h, file);
        if (b[at] == kDbfHeaderTerminator || b[at] == kDbfOldHeaderTerminator) break;
        if (at + shape.size > end) badHeaderLength(h, file);
        ++count;
    }
    const std::size_t terminatorEnd = shape.first + count * shape.size + 1;
    // dBASE 7 keeps a properties block after the terminator; older writers may add one pad byte.
    if (h.isDbase7() ? h.headerLength < terminatorEnd : h.headerLength > terminatorEnd + 1)
        badHeaderLength(h, file);
    if (count == 0) corrupt(Fault::DbfNoFields, file);

    std::vector<FieldInfo> fields;
    fields.reserve(count);
    int offset = 1;
    for (std::size_t i = 0; i < count; ++i) {
        auto d = b.subspan(shape.first + i * shape.size, shape.size);
        const ErrorFacts descriptor{.value = i + 1};
        std::size_t nameLength = 0;
        while (nameLength < shape.nameLength && d[nameLength] != 0) ++nameLength;
        if (nameLength == shape.nameLength)
            corrupt(Fault::DbfFieldNameUnterminated, file, descriptor);
        if (nameLength == 0) corrupt(Fault::DbfFieldNameMissing, file, descriptor);
        FieldInfo f;
        for (std::size_t k = 0; k < nameLength; ++k)
            if (d[k] < 0x20 || d[k] == 0x7F) corrupt(Fault::DbfFieldNameInvalid, file, descriptor);
        // ASCII in every file seen; a national letter is read through the table's code page.
        f.name = decodeText(d.first(nameLength), codePageForLanguageDriver(h.languageDriver));
        f.type = static_cast<char>(d[shape.type]);
        f.length = d[shape.length];
        f.decimals = d[shape.decimals];
        if (f.length == 0) corrupt(Fault::DbfFieldLengthZero, file, {.field = f.name});
        if (f.type == 'C' && f.length > 254)
            corrupt(Fault::DbfTextFieldTooLong, file, {.field = f.name});
        f.offset = offset;
        offset += f.length;
        fields.push_back(std::move(f));
    }
    if (offset != h.recordLength)
        corrupt(Fault::DbfRecordLengthWrong, file,
                {.value = h.recordLength, .limit = static_cast<std::uint64_t>(offset)});
    return fields;
}

bool hasOldHeaderTerminator(const DbfHeader& h, std::span<const std::uint8_t> b,
                            std::size_t fieldCount) {
    const DescriptorShape shape = shapeOf(h);
    const std::size_t at = shape.first + fieldCount * shape.size;
    return at < b.size() && b[at] == kDbfOldHeaderTerminator;
}

std::array<std::uint8_t, 3> dbfDateBytes(const Date& d) {
    return {static_cast<std::uint8_t>(d.year - 1900), static_cast<std::uint8_t>(d.month),
            static_cast<std::uint8_t>(d.day)};
}

std::vector<std::uint8_t> buildDbfHeader(std::vector<FieldInfo>& fields, const Date& today,
                                         std::uint8_t languageDriver, bool productionIndex,
                                         const std::vector<std::string>& taggedFields,
                                         const std::string& file) {
    auto invalid = [&](Fault fault, ErrorFacts facts = {}) {
        facts.file = file;
        throw EngineError(fault, std::move(facts));
    };
    if (fields.empty()) invalid(Fault::NewTableNoFields);
    if (fields.size() > 255) invalid(Fault::NewTableTooManyFields);
    auto upper = [](std::string s) {
        for (auto& c : s)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        return s;
    };
    int offset = 1;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        auto& f = fields[i];
        f.name = upper(f.name);
        bool nameOk =
            !f.name.empty() && f.name.size() <= 10 && f.name[0] >= 'A' && f.name[0] <= 'Z';
        for (char c : f.name)
            nameOk = nameOk && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_');
        if (!nameOk) invalid(Fault::NewFieldNameInvalid, {.field = f.name});
        for (std::size_t k = 0; k < i; ++k)
            if (fields[k].name == f.name) invalid(Fault::NewFieldNameTwice, {.field = f.name});
        bool sizeOk = false;
        switch (f.type) {
            case 'C':
                sizeOk = f.length >= 1 && f.length <= 254 && f.decimals == 0;
                break;
            case 'D':
                sizeOk = f.length == 8 && f.decimals == 0;
                break;
            case 'L':
                sizeOk = f.length == 1 && f.decimals == 0;
                break;
            case 'N':
            case 'F':
                sizeOk = f.length >= 1 && f.length <= 20 && f.decimals >= 0 &&
                         (f.decimals == 0 || f.decimals <= f.length - 2);
                break;
            default:
                invalid(Fault::NewFieldTypeUnknown, {.detail = std::string(1, f.type)});
        }
        if (!sizeOk) invalid(Fault::NewFieldSizeInvalid, {.field = f.name});
        f.offset = offset;
        offset += f.length;
    }
    if (offset > 65535) invalid(Fault::NewRecordTooLong);

    const std::size_t headerLength = kDbfFixedHeaderSize + 32 * fields.size() + 1;
    std::vector<std::uint8_t> h(headerLength + 1, 0);
    h[0] = kDbfVersion4;
    auto date = dbfDateBytes(today);
    std::copy(date.begin(), date.end(), h.begin() + kDbfUpdatedOffset);
    put16(h, 8, static_cast<std::uint32_t>(headerLength));
    put16(h, 10, static_cast<std::uint32_t>(offset));
    h[28] = productionIndex ? 1 : 0;
    h[29] = languageDriver;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::size_t at = kDbfFixedHeaderSize + 32 * i;
        const auto& f = fields[i];
        std::copy(f.name.begin(), f.name.end(), h.begin() + static_cast<std::ptrdiff_t>(at));
        h[at + 11] = static_cast<std::uint8_t>(f.type);
        h[at + 16] = static_cast<std::uint8_t>(f.length);
        h[at + 17] = static_cast<std::uint8_t>(f.decimals);
        for (const auto& tagged : taggedFields)
            if (upper(tagged) == f.name) h[at + 31] = 1;
    }
    h[headerLength - 1] = kDbfHeaderTerminator;
    h[headerLength] = kDbfEndOfFile;
    return h;
}

}  // namespace tavrin::engine
