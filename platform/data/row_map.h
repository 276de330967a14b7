// The rows of a table by position: the record numbers of the shown (not deleted) rows in the
// order of a tag, with the way back from a record number to its row. Built by one pass over the
// tag and patched by the table when it writes or deletes a row, so that a grid can ask for
// row i of a million without walking to it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/table.h"

namespace tavrin::platform {

class RowMap {
public:
    // Walks the cursor from its first entry to its last; deleted records are left out.
    static std::unique_ptr<RowMap> build(engine::Table& table, engine::TagCursor& cursor);

    int count() const { return static_cast<int>(recnos_.size()); }
    std::uint32_t recnoAt(int row) const { return recnos_.at(static_cast<std::size_t>(row)); }
    int rowOf(std::uint32_t recno) const;  // 0-based; -1 when the record is not a shown row

    void remove(std::uint32_t recno);
    void insertAt(int row, std::uint32_t recno);

private:
    void renumberFrom(int row);

    std::vector<std::uint32_t> recnos_;  // by row
    std::vector<std::int32_t> rows_;     // by record number; -1: not shown
};

}  // namespace tavrin::platform
