#include "engine/dbf/record.h"

#include <algorithm>

#include "engine/dbf/dbf_format.h"
#include "engine/dbf/record_codec.h"
#include "engine/dbf/record_layout.h"
#include "engine/error.h"

namespace tavrin::engine {

Record::Record(std::shared_ptr<const RecordLayout> layout, std::vector<std::uint8_t> bytes,
               std::uint32_t recno)
    : layout_(std::move(layout)),
      own_(std::move(bytes)),
      data_(own_.data()),
      length_(own_.size()),
      recno_(recno) {
    if (!layout_ || own_.size() != static_cast<std::size_t>(layout_->recordLength))
        throw EngineError(Fault::RecordWrongLength,
                          {.file = layout_ ? layout_->file : std::string()});
}

Record::Record(const Record& other)
    : layout_(other.layout_),
      block_(other.block_),
      own_(other.block_ ? std::vector<std::uint8_t>() : other.own_),
      data_(block_ ? other.data_ : own_.data()),
      length_(other.length_),
      recno_(other.recno_) {}

Record& Record::operator=(const Record& other) {
    if (this == &other) return *this;
    layout_ = other.layout_;
    length_ = other.length_;
    recno_ = other.recno_;
    block_ = other.block_;
    if (block_) {
        data_ = other.data_;
    } else {
        own_ = other.own_;
        data_ = own_.data();
    }
    return *this;
}

Record::Record(Record&& other) noexcept
    : layout_(std::move(other.layout_)),
      block_(std::move(other.block_)),
      own_(std::move(other.own_)),  // the buffer moves with its bytes
      data_(other.data_),
      length_(other.length_),
      recno_(other.recno_) {
    other.data_ = other.own_.data();
}

Record& Record::operator=(Record&& other) noexcept {
    if (this == &other) return *this;
    Record moved(std::move(other));
    swap(moved);
    return *this;
}

void Record::makeOwn() {
    if (!block_) return;
    own_.assign(data_, data_ + length_);
    block_.reset();
    data_ = own_.data();
}

void Record::wrongLength() const {
    throw EngineError(Fault::RecordWrongLength, {.file = layout_->file});
}

namespace {
const FieldInfo& fieldAt(const RecordLayout& layout, std::size_t field) {
    if (field >= layout.fields.size())
        throw EngineError(Fault::FieldNumberNotFound, {.file = layout.file, .value = field + 1});
    return layout.fields[field];
}
}  // namespace

std::span<const std::uint8_t> Record::stored(const FieldInfo& f) const {
    return bytes().subspan(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.length));
}

Value Record::get(std::size_t field) const {
    const FieldInfo& f = fieldAt(*layout_, field);
    return decodeField(f, stored(f), layout_->codePage, FieldSite{layout_->file, recno_});
}

bool Record::malformed(std::size_t field) const {
    const FieldInfo& f = fieldAt(*layout_, field);
    return isMalformed(f, stored(f));
}

CodePage Record::codePage() const { return layout_->codePage; }

std::string Record::storedText(std::size_t field) const {
    const FieldInfo& f = fieldAt(*layout_, field);
    return engine::storedText(stored(f), layout_->codePage);
}

void Record::set(std::size_t field, const Value& value) {
    const FieldInfo& f = fieldAt(*layout_, field);
    // Encoding throws before anything is changed, so a value that does not fit leaves the record.
    std::string stored = encodeField(f, value, layout_->codePage, layout_->file);
    makeOwn();
    std::copy(stored.begin(), stored.end(), own_.begin() + f.offset);
}

}  // namespace tavrin::engine
