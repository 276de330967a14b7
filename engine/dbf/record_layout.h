// The shape of one table's records: its fields in file order with their offsets, the record
// length (deletion flag included) and the code page of its text, and each field's own reader of
// its stored bytes, made once with the fields. Shared, read-only, by every Record of the table.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dbf/codepage.h"
#include "engine/dbf/field_info.h"
#include "engine/dbf/number_reader.h"
#include "engine/dbf/record_codec.h"
#include "engine/dbf/word_bytes.h"

namespace tavrin::engine {

// How one field's value lies in its table's records, for readers that take it straight from a
// record's bytes (Record::bytes()) without a Value made: its bytes, its number read with masks
// made for its width and decimals (NumberReader), its date. Each judges the stored text as
// Record::get does (which throws where these say Malformed). The one reader of the field: a
// reader of many rows holds this one (RecordLayout::readers) rather than making another.
// REQUIRES of every call: record holds a record of this reader's table.
class FieldReader {
public:
    explicit FieldReader(const FieldInfo& field)
        : offset_(static_cast<std::size_t>(field.offset)),
          length_(static_cast<std::size_t>(field.length)),
          text_(field.type == 'C'),
          numbers_(field) {}

    // The field's bytes as they lie in the record, padding included, in the table's code page.
    std::string_view bytes(std::span<const std::uint8_t> record) const {
        return {reinterpret_cast<const char*>(record.data()) + offset_, length_};
    }
    // The same without its padding: after a text field's text, around any other field's.
    std::string_view valueBytes(std::span<const std::uint8_t> record) const {
        return text_ ? word_bytes::withoutPaddingAfter(bytes(record))
                     : word_bytes::withoutPadding(bytes(record));
    }
    // A number field's stored text as what it holds: blank, a value, or text that is none.
    StoredNumber number(std::span<const std::uint8_t> record) const {
        return numbers_.read(bytes(record));
    }
    // The same when the text is in its column's declared form (nullopt for any other text,
    // blank too): for readers of many rows, whose common case is that form.
    std::optional<double> declaredNumberValue(std::span<const std::uint8_t> record) const {
        return numbers_.declaredValue(bytes(record));
    }
    // A number field's text in its column's declared form without the padding, an empty text for
    // padding only, or nullopt for any other text: for writers that copy such text as it stands.
    std::optional<std::string_view> declaredNumber(std::span<const std::uint8_t> record) const {
        return numbers_.declaredText(bytes(record));
    }
    // A date field's stored text as what it holds.
    StoredDate date(std::span<const std::uint8_t> record) const {
        return parseStoredDate(bytes(record));
    }

private:
    std::size_t offset_;
    std::size_t length_;
    bool text_;
    NumberReader numbers_;
};

struct RecordLayout {
    RecordLayout(std::string file, std::vector<FieldInfo> fields, int recordLength,
                 CodePage codePage);

    std::string file;  // the table's path, named in errors
    std::vector<FieldInfo> fields;
    int recordLength = 1;
    CodePage codePage = CodePage::Cp1252;
    std::vector<FieldReader> readers;  // one for each field, in their order

    std::optional<std::size_t> fieldIndex(std::string_view name) const;  // any case
    std::vector<std::uint8_t> blankRecord() const;  // active, every field blank
};

}  // namespace tavrin::engine
