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
#include "engine/dbf/shared_room.h"
#include "engine/value.h"

namespace tavrin::engine {

// One record's bytes. Values are decoded and encoded on access, through the table's code page.
// The bytes are the record's own, or those of a block of the file read a moment ago that the
// record shares (see view), so that a walk reads a record once, into the block, and never copies
// it out again. A block shared by records is never changed (the reader takes new room instead),
// so a record is a value either way; a change to a record's bytes makes them its own first.
class Record {
public:
    // recno: the record's number in its table, named by the errors of its values; 0 for a
    // record not read from the table.
    Record(std::shared_ptr<const RecordLayout> layout, std::vector<std::uint8_t> bytes,
           std::uint32_t recno = 0);
    Record(const Record& other);
    Record& operator=(const Record& other);
    Record(Record&& other) noexcept;
    Record& operator=(Record&& other) noexcept;
    ~Record() = default;

    bool deleted() const { return data_[0] == dbf::kDeleted; }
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
    std::span<const std::uint8_t> bytes() const { return {data_, length_}; }
    // Takes another record's bytes of the same table (of the same length) into this one, so that
    // a walk can read row after row into one buffer.
    void assign(std::span<const std::uint8_t> bytes, std::uint32_t recno = 0) {
        if (bytes.size() != length_) wrongLength();
        recno_ = recno;
        block_.reset();
        own_.resize(length_);
        std::copy(bytes.begin(), bytes.end(), own_.begin());
        data_ = own_.data();
    }
    // Takes the bytes of a record of the same table where they lie in a block read from the
    // file, sharing the block instead of copying them. REQUIRES: bytes lies within block and
    // holds the table's record length; the block is not changed while it is shared.
    void view(const SharedRoom& block, const std::uint8_t* bytes, std::uint32_t recno) noexcept {
        recno_ = recno;
        block_ = block;
        data_ = bytes;
    }
    // Takes another record of the same table, a walk's step, copying no bytes: a view of its
    // block when other is one (other keeps it), else a trade of bytes and number with other.
    void takeFrom(Record& other) noexcept {
        if (other.block_)
            view(other.block_, other.data_, other.recno_);
        else
            swap(other);
    }
    // Trades bytes and number with another record of the same table: a walk's step, no copy.
    void swap(Record& other) noexcept {
        layout_.swap(other.layout_);
        block_.swap(other.block_);
        own_.swap(other.own_);  // the buffers trade places, so each data_ still points into its own
        std::swap(data_, other.data_);
        std::swap(length_, other.length_);
        std::swap(recno_, other.recno_);
    }

private:
    [[noreturn]] void wrongLength() const;
    std::span<const std::uint8_t> stored(const FieldInfo& f) const;
    void makeOwn();  // the bytes copied out of a shared block, before they change

    std::shared_ptr<const RecordLayout> layout_;
    SharedRoom block_;                    // the block the bytes lie in; none: own_
    std::vector<std::uint8_t> own_;       // kept as room while the bytes are a view
    const std::uint8_t* data_ = nullptr;  // own_.data(), or into block_
    std::size_t length_ = 0;
    std::uint32_t recno_ = 0;
};

}  // namespace tavrin::engine
