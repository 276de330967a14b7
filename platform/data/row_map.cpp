#include "platform/data/row_map.h"

namespace tavrin::platform {

std::unique_ptr<RowMap> RowMap::build(engine::Table& table, engine::TagCursor& cursor) {
    auto map = std::make_unique<RowMap>();
    map->rows_.assign(table.recordCount() + 1u, -1);
    const std::vector<bool> deleted = table.deletedMarks();
    for (bool more = cursor.first(); more; more = cursor.next()) {
        std::uint32_t recno = cursor.recno();
        // A record the index lists beyond the count read here is read on its own.
        if (recno == 0) continue;
        if (recno <= deleted.size() ? deleted[recno - 1] : table.read(recno).deleted()) continue;
        if (recno >= map->rows_.size()) map->rows_.resize(recno + 1u, -1);
        if (map->rows_[recno] >= 0) continue;  // an index that lists a record twice
        map->rows_[recno] = map->count();
        map->recnos_.push_back(recno);
    }
    return map;
}

int RowMap::rowOf(std::uint32_t recno) const { return recno < rows_.size() ? rows_[recno] : -1; }

void RowMap::remove(std::uint32_t recno) {
    int row = rowOf(recno);
    if (row < 0) return;
    recnos_.erase(recnos_.begin() + row);
    rows_[recno] = -1;
    renumberFrom(row);
}

void RowMap::insertAt(int row, std::uint32_t recno) {
    remove(recno);
    if (row < 0) row = 0;
    if (row > count()) row = count();
    if (recno >= rows_.size()) rows_.resize(recno + 1u, -1);
    recnos_.insert(recnos_.begin() + row, recno);
    renumberFrom(row);
}

void RowMap::renumberFrom(int row) {
    for (std::size_t i = static_cast<std::size_t>(row); i < recnos_.size(); ++i)
        rows_[recnos_[i]] = static_cast<std::int32_t>(i);
}

}  // namespace tavrin::platform
