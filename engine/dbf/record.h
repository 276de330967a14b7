// One record of a table as the engine hands it out: its field descriptions and its bytes, with
// values decoded and encoded on access through the table's code page.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/dbf/codepage.h"
#include "engine/dbf/dbf_format.h"
#include "engine/dbf/field_info.h"
#include "engine/dbf/record_layout.h"
#include "engine/value.h"

namespace tavrin::engine {

// One record's bytes. Values are decoded and encoded on access, through the table's code page.
class Record {
public:
    // recno: the record's number in its table, named by the errors of its values; 0 for a
    // record not read from the table.
    Record(std::shared_ptr<const RecordLayout> layout, std::vector<std::uint8_t> bytes,
           std::uint32_t recno = 0);

    bool deleted() const { return bytes_[0] == dbf::kDeleted; }
    std::uint32_t recno() const { return recno_; }
    // Throws EngineError(Corrupt) naming the record, the field and the stored text when a number
    // or date field holds text that is none (malformedValueError); blank reads as Empty.
    Value get(std::size_t field) const;
    bool malformed(std::size_t field) const;
    // The field's stored bytes as text, padding dropped.
    std::string storedText(std::size_t field) const;
    CodePage codePage() const;  // of the table's text
    // The shape of the table's records, with each field's own reader of its stored bytes.
    const std::shared_ptr<const RecordLayout>& layout() const { return layout_; }
    // Throws EngineError(InvalidValue) and leaves the record as it was when the value does not fit
    // the field (too wide a number, text the code page cannot hold, a wrong kind of value).
    void set(std::size_t field, const Value& value);
    std::span<const std::uint8_t> bytes() const { return bytes_; }
    // Takes another record's bytes of the same table (of the same length) into this one, so that
    // a walk can read row after row into one buffer.
    void assign(std::span<const std::uint8_t> bytes, std::uint32_t recno = 0) {
        recno_ = recno;
        if (bytes.size() != bytes_.size()) wrongLength();
        std::copy(bytes.begin(), bytes.end(), bytes_.begin());
    }
    // Trades bytes and number with another record of the same table: a walk's step, no copy.
    void swap(Record& other) noexcept {
        layout_.swap(other.layout_);
        bytes_.swap(other.bytes_);
        std::swap(recno_, other.recno_);
    }

private:
    [[noreturn]] void wrongLength() const;
    std::span<const std::uint8_t> stored(const FieldInfo& f) const;

    std::shared_ptr<const RecordLayout> layout_;
    std::vector<std::uint8_t> bytes_;
    std::uint32_t recno_ = 0;
};

}  // namespace tavrin::engine
