#include "platform/data/rows_ahead.h"

namespace tavrin::platform {

void RowsAhead::fill(engine::Table& table, engine::TagCursor& cursor) {
    clear();
    if (recnos_.size() < kRows) recnos_.resize(kRows);
    const std::size_t n = cursor.ahead(recnos_);
    if (n == 0) return;
    while (rows_.size() < n) rows_.push_back(table.blankRecord());
    try {
        readAt_ = table.readInto(std::span<const std::uint32_t>(recnos_).first(n),
                                 std::span<engine::Record>(rows_).first(n));
    } catch (const engine::EngineError&) {
        return;
    }
    size_ = n;
}

}  // namespace tavrin::platform
