// The DBF header (its layout in engine/dbf/dbf_format.h): the fixed bytes, the field descriptors
// and the checks that a header must pass before any record is read. Parsing never reads past the
// bytes it is given; every fault is a Corrupt or Unsupported EngineError naming the file.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/date.h"
#include "engine/dbf/dbf_format.h"
#include "engine/dbf/record.h"

namespace tavrin::engine {

struct DbfHeader {
    std::uint8_t version = dbf::kVersion4;
    std::array<std::uint8_t, 3> updated{};  // as stored: year - 1900 (or year % 100), month, day
    std::uint32_t recordCount = 0;
    std::uint16_t headerLength = 0;
    std::uint16_t recordLength = 0;
    std::uint8_t transactionFlag = 0;
    std::uint8_t encryptionFlag = 0;
    std::uint8_t productionIndex = 0;  // 1 = <name>.MDX belongs to the table
    std::uint8_t languageDriver = 0;

    bool isDbase7() const { return (version & 0x07) == 0x04; }
    std::optional<Date> lastUpdate() const;  // nullopt when the bytes are not a real date
};

bool isKnownDbfVersion(std::uint8_t version);     // 0x03, 0x83, 0x8B, 0x04, 0x8C
bool isWritableDbfVersion(std::uint8_t version);  // 0x03, 0x8B

// The fixed part. Throws Corrupt when fewer than 32 bytes are given, Unsupported for an unknown
// version byte (the error names the byte).
DbfHeader parseDbfHeader(std::span<const std::uint8_t> bytes, const std::string& file);

// Checks that a header of headerLength bytes fits in a file of fileSize bytes.
void checkHeaderFits(const DbfHeader& header, std::uint64_t fileSize, const std::string& file);

// The field descriptors of the whole header area (bytes 0 to headerLength), with their offsets
// in the record, checked against the header's lengths. The list ends with 0x0D, or with 0x0A
// as some older programs wrote it (no field name starts with a control character).
std::vector<FieldInfo> parseFieldDescriptors(const DbfHeader& header,
                                             std::span<const std::uint8_t> headerBytes,
                                             const std::string& file);

// The header of a new, empty dBASE IV table (version 0x03), followed by the end-of-file byte.
// Fields are checked (names, kinds, lengths); offsets are filled in. Throws InvalidValue.
// Whether the field list of a header whose fields parseFieldDescriptors read ends with 0x0A.
// Such a table is read but not written: we would write a header other programs do not expect.
bool hasOldHeaderTerminator(const DbfHeader& header, std::span<const std::uint8_t> headerBytes,
                            std::size_t fieldCount);

std::vector<std::uint8_t> buildDbfHeader(std::vector<FieldInfo>& fields, const Date& today,
                                         std::uint8_t languageDriver, bool productionIndex,
                                         const std::vector<std::string>& taggedFields,
                                         const std::string& file);

std::array<std::uint8_t, 3> dbfDateBytes(const Date& date);

}  // namespace tavrin::engine
