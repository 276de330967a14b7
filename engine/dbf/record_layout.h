// The shape of one table's records: its fields in file order with their offsets, the record
// length (deletion flag included) and the code page of its text. Shared, read-only, by every
// Record of the table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dbf/codepage.h"
#include "engine/dbf/record.h"

namespace tavrin::engine {

struct RecordLayout {
    std::string file;  // the table's path, named in errors
    std::vector<FieldInfo> fields;
    int recordLength = 1;
    CodePage codePage = CodePage::Cp1252;

    std::optional<std::size_t> fieldIndex(std::string_view name) const;  // any case
    std::vector<std::uint8_t> blankRecord() const;  // active, every field blank
};

}  // namespace tavrin::engine
