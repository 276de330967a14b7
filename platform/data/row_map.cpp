/*
 * Keeps two lookups in step: position to record number, and record number to position. A complete
 * map holds recnos_ and its inverse rows_, so rows_[recnos_[i]] == i has to hold after every
 * change. A map of the ends leaves rows_ empty and splits its rows into head_ and recnos_, with
 * endRows_ as the way back; the positions in recnos_ then count from offset(), which follows from
 * count_.
 */
#include "platform/data/row_map.h"

namespace tavrin::platform {

void RowMap::add(std::uint32_t recno) {
    if (recno >= rows_.size()) rows_.resize(recno + 1u, -1);
    if (rows_[recno] >= 0) return;  // an index that lists a record twice
    rows_[recno] = count_++;
    recnos_.push_back(recno);
}

std::unique_ptr<RowMap> RowMap::build(engine::Table& table, engine::TagCursor& cursor) {
    auto map = std::make_unique<RowMap>();
    // Record numbers start at 1 and index rows_ directly, hence the extra slot.
    map->rows_.assign(table.recordCount() + 1u, -1);
    const std::vector<bool> deleted = table.deletedMarks();
    for (bool more = cursor.first(); more; more = cursor.next()) {
        std::uint32_t recno = cursor.recno();
        // A record the index lists beyond the count read here is read on its own.
        if (recno == 0) continue;
        if (recno <= deleted.size() ? deleted[recno - 1] : table.read(recno).deleted()) continue;
        map->add(recno);
    }
    return map;
}

std::unique_ptr<RowMap> RowMap::ends(engine::Table& table, engine::TagCursor& cursor, int first,
                                     int last) {
    auto map = std::make_unique<RowMap>();
    map->complete_ = false;
    int deleted = 0;
    engine::Record record = table.blankRecord();
    std::unordered_map<std::uint32_t, int> met;
    // Deleted records go into met but not into `into`, so `rows` counts shown rows only. The
    // result is false too when the tag runs out before that many are found.
    auto walk = [&](bool forward, std::vector<std::uint32_t>& into, int rows) {
        for (bool more = forward ? cursor.first() : cursor.last();
             more && static_cast<int>(into.size()) < rows;
             more = forward ? cursor.next() : cursor.prior()) {
            const std::uint32_t recno = cursor.recno();
            // Both walks share met, so no deleted record is counted twice.
            if (!met.emplace(recno, 0).second) return false;  // the ends meet
            table.readInto(recno, record);
            if (record.deleted())
                ++deleted;
            else
                into.push_back(recno);
        }
        return static_cast<int>(into.size()) == rows;
    };
    std::vector<std::uint32_t> backwards;
    if (!walk(true, map->head_, first) || !walk(false, backwards, last)) return nullptr;
    map->recnos_.assign(backwards.rbegin(), backwards.rend());
    // With 1000 records, 3 deleted ones met, and 50 first and 100 last rows, count_ is 997 and the
    // last rows take positions 897 to 996. The lower bound keeps offset() from falling inside the
    // head.
    map->count_ = std::max(static_cast<int>(table.recordCount()) - deleted,
                           static_cast<int>(map->head_.size() + map->recnos_.size()));
    for (std::size_t i = 0; i < map->head_.size(); ++i)
        map->endRows_.emplace(map->head_[i], static_cast<int>(i));
    for (std::size_t i = 0; i < map->recnos_.size(); ++i)
        map->endRows_.emplace(map->recnos_[i], map->offset() + static_cast<int>(i));
    return map;
}

// The new head is gathered aside, so a false return leaves the map as it was.
bool RowMap::lengthenHead(engine::Table& table, engine::TagCursor& cursor, int first) {
    if (complete_ || headRows() >= first) return true;
    std::vector<std::uint32_t> head;
    engine::Record record = table.blankRecord();
    for (bool more = cursor.first(); more && static_cast<int>(head.size()) < first;
         more = cursor.next()) {
        const std::uint32_t recno = cursor.recno();
        // Head rows are numbered below headRows(), so a higher number marks one of the last rows.
        if (auto it = endRows_.find(recno); it != endRows_.end() && it->second >= headRows())
            return false;  // the ends meet
        table.readInto(recno, record);
        if (!record.deleted()) head.push_back(recno);
    }
    if (head.size() + recnos_.size() > static_cast<std::size_t>(count_)) return false;
    // Old entries go first: a record that has left the head since would otherwise keep its old
    // row.
    for (std::uint32_t recno : head_) endRows_.erase(recno);
    head_ = std::move(head);
    for (std::size_t i = 0; i < head_.size(); ++i) endRows_[head_[i]] = static_cast<int>(i);
    return true;
}

int RowMap::rowOf(std::uint32_t recno) const {
    if (!complete_) {
        auto it = endRows_.find(recno);
        return it == endRows_.end() ? -1 : it->second;
    }
    return recno < rows_.size() ? rows_[recno] : -1;
}

void RowMap::remove(std::uint32_t recno) {
    int row = rowOf(recno);
    if (row < 0) return;
    recnos_.erase(recnos_.begin() + row);
    rows_[recno] = -1;
    --count_;
    renumberFrom(row);
}

// `row` counts positions after the record is taken out: moving A to 2 in A B C D gives B C A D.
void RowMap::insertAt(int row, std::uint32_t recno) {
    remove(recno);
    if (row < 0) row = 0;
    if (row > count()) row = count();
    if (recno >= rows_.size()) rows_.resize(recno + 1u, -1);
    recnos_.insert(recnos_.begin() + row, recno);
    ++count_;
    renumberFrom(row);
}

void RowMap::renumberFrom(int row) {
    for (std::size_t i = static_cast<std::size_t>(row); i < recnos_.size(); ++i)
        rows_[recnos_[i]] = static_cast<std::int32_t>(i);
}

RowMapBuilder::RowMapBuilder(engine::Table& table, std::unique_ptr<engine::TagCursor> cursor)
    : table_(table),
      cursor_(std::move(cursor)),
      map_(std::make_unique<RowMap>()),
      record_(table.blankRecord()) {}

// The clock is read every 64 entries, so even a zero length makes progress.
bool RowMapBuilder::step(std::chrono::steady_clock::duration length) {
    const auto until = std::chrono::steady_clock::now() + length;
    // The map's room is made by the first step, not by the window's first paint; both parts
    // whole at once, so that no later step copies them as they grow.
    if (!started_) {
        map_->rows_.assign(table_.recordCount() + 1u, -1);
        map_->recnos_.reserve(table_.recordCount());
    }
    // The cursor still stands on the last entry handled, so a later step begins by moving past it.
    bool more = started_ ? cursor_->next() : cursor_->first();
    started_ = true;
    for (int n = 1; more; more = cursor_->next(), ++n) {
        const std::uint32_t recno = cursor_->recno();
        table_.readInto(recno, record_);
        if (!record_.deleted()) map_->add(recno);
        if (n % 64 == 0 && std::chrono::steady_clock::now() >= until) return false;
    }
    return true;
}

}  // namespace tavrin::platform
