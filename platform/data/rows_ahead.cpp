#include "platform/data/rows_ahead.h"

namespace tavrin::platform {

void RowsAhead::fill(engine::Table& table, engine::TagCursor& cursor) {
    clear();
    if (recnos_.size() < kRows) recnos_.resize(kRows);
    const std::size_t n = cursor.ahead(recnos_);
    if (n == 0) return;
    while (rows_.size() < n) rows_.push_back(table.blankRecord());
    engine::CoarseClock::time_point readAt;
    try {
        readAt = table.readInto(std::span<const std::uint32_t>(recnos_).first(n),
                                std::span<engine::Record>(rows_).first(n), kReadFresh);
    } catch (const engine::EngineError&) {
        return;
    }
    // No row is used once older than a row read alone may be: the watch tells it late by up to
    // a tick and the thread's waking, so it is asked for two ticks early. The records were read
    // no longer than kReadFresh ago, so the rows serve the steps for a while yet.
    const auto staleAt = readAt + kUsable;
    if (engine::CoarseClock::now() >= staleAt) return;
    stale_.await(staleAt);
    size_ = n;
}

}  // namespace tavrin::platform
