#include "engine/rows_ahead.h"

namespace tavrin::engine {

void RowsAhead::fill(Table& table, TagCursor& cursor) {
    clear();
    if (recnos_.size() < kRows) recnos_.resize(kRows);
    const std::size_t n = cursor.ahead(recnos_);
    if (n == 0) return;
    while (rows_.size() < n) rows_.push_back(table.blankRecord());
    CoarseClock::time_point readAt;
    try {
        readAt = table.readInto(std::span<const std::uint32_t>(recnos_).first(n),
                                std::span<Record>(rows_).first(n), kReadFresh);
    } catch (const EngineError&) {
        return;
    }
    // No row is used once older than a row read alone may be: the watch tells it late by up to
    // a tick and the thread's waking, so it is asked for two ticks early. The records were read
    // no longer than kReadFresh ago, so the rows serve the steps for a while yet.
    const auto staleAt = readAt + kUsable;
    if (CoarseClock::now() >= staleAt) return;
    stale_.await(staleAt);
    size_ = n;
}

}  // namespace tavrin::engine
