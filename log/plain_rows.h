// The rows of a walk written out as plain text (the export, the dump), gathered in pieces of about
// kPieceBytes that the caller hands on. Each field is written straight from its record's stored
// bytes where they are in the form written anyway, else from its value as the caller writes it;
// a separator between the fields and an end after each row. Room for a row is made once: its
// stored bytes as UTF-8 and kPlainExtra more for each field.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/table.h"
#include "log/plain_stored_text.h"
#include "platform/data/field.h"

namespace tavrin::log {

// How the rows are written: their fields' text, the separator between fields, the end of a row.
struct PlainRowsForm {
    PlainTextForm text;
    char separator = '\t';
    std::string_view rowEnd = "\n";
};

// Form is a constant of the command's, so that its checks are made when the writer is compiled,
// not for every field.
template <const PlainRowsForm& Form>
class PlainRows {
public:
    static constexpr std::size_t kPieceBytes = 1 << 20;

    // fields: the table's, read by their readers while it is open; the piece starts with header.
    PlainRows(const std::vector<platform::TField*>& fields, std::string_view header)
        : fields_(fields), piece_(header.begin(), header.end()), used_(piece_.size()),
          fieldsRoom_(fields.size() * (kPlainExtra + 1) + Form.rowEnd.size()) {
        for (const platform::TField* field : fields) {
            types_.push_back(field->DataType());
            readers_.push_back(field->ColumnReader());
        }
    }

    // The current row: row its record (none: every field from its value); fromValue(text, field)
    // appends to text what the field's value writes.
    template <class FromValue>
    [[gnu::always_inline]] void write(const engine::Record* row, FromValue&& fromValue) {
        // What the loop reads, in locals: the row's bytes are written through a char pointer,
        // which may alias any member, so that members would be read again after every byte.
        platform::TField* const* fields = fields_.data();
        const std::size_t count = fields_.size();
        const platform::TFieldType* types = types_.data();
        const engine::FieldReader* const* readers = readers_.data();
        std::uint64_t checkedDate = checkedDate_;
        const std::size_t rowRoom =
            fieldsRoom_ + (row ? row->bytes().size() * engine::kMostUtf8BytesPerByte : 0);
        char* at = room(rowRoom);
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0) *at++ = Form.separator;
            if (row) {
                if (char* end = writePlainStoredText(at, *fields[i], types[i], row->codePage(),
                                                     *readers[i], row->bytes(), checkedDate,
                                                     Form.text)) {
                    at = end;
                    continue;
                }
            }
            used_ = static_cast<std::size_t>(at - piece_.data());
            text_.clear();
            fromValue(text_, *fields[i]);
            at = std::copy(text_.begin(), text_.end(), room(text_.size() + rowRoom));
        }
        for (char c : Form.rowEnd) *at++ = c;
        used_ = static_cast<std::size_t>(at - piece_.data());
        checkedDate_ = checkedDate;
    }

    // The text gathered since it was last handed on.
    bool full() const { return used_ >= kPieceBytes; }
    std::string_view piece() const { return {piece_.data(), used_}; }
    void handedOn() { used_ = 0; }

private:
    char* room(std::size_t bytes) {
        if (piece_.size() - used_ < bytes) piece_.resize(used_ + bytes + kPieceBytes);
        return piece_.data() + used_;
    }

    const std::vector<platform::TField*>& fields_;
    std::vector<platform::TFieldType> types_;
    std::vector<const engine::FieldReader*> readers_;  // every field's, while the table is open
    std::vector<char> piece_;
    std::size_t used_;
    std::size_t fieldsRoom_;
    std::uint64_t checkedDate_ = 0;  // the date bytes last found to be a date (see writePlainStoredText)
    std::string text_;
};

}  // namespace tavrin::log
