#include "engine/dbf/record.h"

#include <algorithm>

#include "engine/dbf/dbf_format.h"
#include "engine/dbf/record_codec.h"
#include "engine/dbf/record_layout.h"
#include "engine/error.h"

namespace tavrin::engine {

Record::Record(std::shared_ptr<const RecordLayout> layout, std::vector<std::uint8_t> bytes,
               std::uint32_t recno)
    : layout_(std::move(layout)), bytes_(std::move(bytes)), recno_(recno) {
    if (!layout_ || bytes_.size() != static_cast<std::size_t>(layout_->recordLength))
        throw EngineError(Fault::RecordWrongLength,
                          {.file = layout_ ? layout_->file : std::string()});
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
    return std::span<const std::uint8_t>(bytes_).subspan(static_cast<std::size_t>(f.offset),
                                                         static_cast<std::size_t>(f.length));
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
    std::copy(stored.begin(), stored.end(), bytes_.begin() + f.offset);
}

}  // namespace tavrin::engine
