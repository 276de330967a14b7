#include "engine/dbf/dbf_header.h"

#include "engine/dbf/codepage.h"
#include "engine/dbf/dbf_format.h"
#include "engine/error.h"
#include "engine/fs/ascii.h"
#include "engine/fs/little_endian.h"

namespace tavrin::engine {

namespace {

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
    using namespace dbf;
    if (h.isDbase7())
        return {field7::kFirst, field7::kBytes,  field7::kNameBytes,
                field7::kType,  field7::kLength, field7::kDecimals};
    return {field::kFirst, field::kBytes,  field::kNameBytes,
            field::kType,  field::kLength, field::kDecimals};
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
    using namespace dbf;
    if (b.size() < header::kBytes)
        corrupt(Fault::DbfHeaderTruncated, file, {.value = b.size(), .limit = header::kBytes});
    DbfHeader h;
    h.version = b[header::kVersion];
    if (!isKnownDbfVersion(h.version))
        throw EngineError(Fault::DbfUnknownVersion, {.file = file, .bytes = {h.version}});
    const std::size_t updated = header::kUpdated;
    h.updated = {b[updated], b[updated + 1], b[updated + 2]};
    h.recordCount = get32(b, header::kRecordCount);
    h.headerLength = get16(b, header::kHeaderLength);
    h.recordLength = get16(b, header::kRecordLength);
    h.transactionFlag = b[header::kTransaction];
    h.encryptionFlag = b[header::kEncryption];
    h.productionIndex = b[header::kProductionIndex];
    h.languageDriver = b[header::kLanguageDriver];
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
        if (b[at] == dbf::kHeaderTerminator || b[at] == dbf::kOldHeaderTerminator) break;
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
        if (f.type == 'C' && f.length > dbf::kMaxTextLength)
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
    return at < b.size() && b[at] == dbf::kOldHeaderTerminator;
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
    int offset = 1;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        auto& f = fields[i];
        f.name = asciiUpper(f.name);
        bool nameOk = !f.name.empty() && f.name.size() <= dbf::kMaxFieldNameLength &&
                      f.name[0] >= 'A' && f.name[0] <= 'Z';
        for (char c : f.name)
            nameOk = nameOk && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_');
        if (!nameOk) invalid(Fault::NewFieldNameInvalid, {.field = f.name});
        for (std::size_t k = 0; k < i; ++k)
            if (fields[k].name == f.name) invalid(Fault::NewFieldNameTwice, {.field = f.name});
        bool sizeOk = false;
        switch (f.type) {
            case 'C':
                sizeOk = f.length >= 1 && f.length <= dbf::kMaxTextLength && f.decimals == 0;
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

    using namespace dbf;
    const std::size_t headerLength = field::kFirst + field::kBytes * fields.size() + 1;
    std::vector<std::uint8_t> h(headerLength + 1, 0);
    h[header::kVersion] = kVersion4;
    auto date = dbfDateBytes(today);
    std::copy(date.begin(), date.end(), h.begin() + header::kUpdated);
    put16(h, header::kHeaderLength, static_cast<std::uint32_t>(headerLength));
    put16(h, header::kRecordLength, static_cast<std::uint32_t>(offset));
    h[header::kProductionIndex] = productionIndex ? 1 : 0;
    h[header::kLanguageDriver] = languageDriver;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::size_t at = field::kFirst + field::kBytes * i;
        const auto& f = fields[i];
        std::copy(f.name.begin(), f.name.end(),
                  h.begin() + static_cast<std::ptrdiff_t>(at + field::kName));
        h[at + field::kType] = static_cast<std::uint8_t>(f.type);
        h[at + field::kLength] = static_cast<std::uint8_t>(f.length);
        h[at + field::kDecimals] = static_cast<std::uint8_t>(f.decimals);
        for (const auto& tagged : taggedFields)
            if (asciiUpper(tagged) == f.name) h[at + field::kTagged] = 1;
    }
    h[headerLength - 1] = kHeaderTerminator;
    h[headerLength] = kEndOfFile;
    return h;
}

}  // namespace tavrin::engine
