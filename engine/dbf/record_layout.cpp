#include "engine/dbf/record_layout.h"

#include <utility>

#include "engine/fs/ascii.h"

namespace tavrin::engine {

RecordLayout::RecordLayout(std::string file, std::vector<FieldInfo> fields, int recordLength,
                           CodePage codePage)
    : file(std::move(file)),
      fields(std::move(fields)),
      recordLength(recordLength),
      codePage(codePage),
      readers(this->fields.begin(), this->fields.end()) {}

std::optional<std::size_t> RecordLayout::fieldIndex(std::string_view name) const {
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (equalIgnoringAsciiCase(fields[i].name, name)) return i;
    return std::nullopt;
}

std::vector<std::uint8_t> RecordLayout::blankRecord() const {
    return std::vector<std::uint8_t>(static_cast<std::size_t>(recordLength), ' ');
}

}  // namespace tavrin::engine
