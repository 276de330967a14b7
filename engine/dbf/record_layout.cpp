#include "engine/dbf/record_layout.h"

namespace tavrin::engine {

std::optional<std::size_t> RecordLayout::fieldIndex(std::string_view name) const {
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const auto& candidate = fields[i].name;
        if (candidate.size() != name.size()) continue;
        bool same = true;
        for (std::size_t k = 0; k < name.size() && same; ++k)
            same = upper(candidate[k]) == upper(name[k]);
        if (same) return i;
    }
    return std::nullopt;
}

std::vector<std::uint8_t> RecordLayout::blankRecord() const {
    return std::vector<std::uint8_t>(static_cast<std::size_t>(recordLength), ' ');
}

}  // namespace tavrin::engine
