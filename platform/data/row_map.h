// The rows of a table by position: the record numbers of the shown (not deleted) rows in the
// order of a tag, with the way back from a record number to its row. Built by one pass over the
// tag and patched by the table when it writes or deletes a row, so that a grid can ask for
// row i of a million without walking to it.
//
// A big table's map is first only its ends: the first rows and the last rows, found walking from
// either end of the tag, at the positions they will have (the count is the table's record count
// less the deleted rows met, until the whole map is there); the first rows may be made more later.
// A RowMapBuilder makes the whole map in steps of a given length, so a window can show the newest
// rows at once and build the rest between events.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/table.h"

namespace tavrin::platform {

class RowMap {
public:
    // Walks the cursor from its first entry to its last; deleted records are left out.
    static std::unique_ptr<RowMap> build(engine::Table& table, engine::TagCursor& cursor);
    // The first `first` and the last `last` shown rows only; null when the two meet.
    static std::unique_ptr<RowMap> ends(engine::Table& table, engine::TagCursor& cursor, int first,
                                        int last);
    // Of the ends: the first `first` shown rows, walked again from the cursor's first entry (the
    // count stays what it was, an estimate until the map is whole); false when they would meet the
    // last rows.
    bool lengthenHead(engine::Table& table, engine::TagCursor& cursor, int first);
    int headRows() const { return static_cast<int>(head_.size()); }

    bool complete() const { return complete_; }
    int count() const { return count_; }
    bool knows(int row) const {
        return row >= 0 && row < count_ &&
               (row < static_cast<int>(head_.size()) || row >= offset());
    }
    // Of a known row only (knows(row)).
    std::uint32_t recnoAt(int row) const {
        if (row < static_cast<int>(head_.size())) return head_[static_cast<std::size_t>(row)];
        return recnos_.at(static_cast<std::size_t>(row - offset()));
    }
    // 0-based; -1 when the record is not a shown row (of the ends: not one of their rows).
    int rowOf(std::uint32_t recno) const;

    // Complete maps only.
    void remove(std::uint32_t recno);
    void insertAt(int row, std::uint32_t recno);

private:
    friend class RowMapBuilder;
    int offset() const { return count_ - static_cast<int>(recnos_.size()); }
    void add(std::uint32_t recno);  // the next row in tag order
    void renumberFrom(int row);

    bool complete_ = true;
    int count_ = 0;
    std::vector<std::uint32_t> recnos_;               // by row (of the ends: the last rows)
    std::vector<std::uint32_t> head_;                 // of the ends: the first rows
    std::vector<std::int32_t> rows_;                  // complete: by record number; -1: not shown
    std::unordered_map<std::uint32_t, int> endRows_;  // of the ends: record number to row
};

// The whole map of a table, made a step at a time: each step walks the tag on from where the
// last one stopped until its time is up. Errors of the walk are thrown by the step.
class RowMapBuilder {
public:
    RowMapBuilder(engine::Table& table, std::unique_ptr<engine::TagCursor> cursor);
    // True when the map is whole; then take() hands it out.
    bool step(std::chrono::steady_clock::duration length);
    std::unique_ptr<RowMap> take() { return std::move(map_); }

private:
    engine::Table& table_;
    std::unique_ptr<engine::TagCursor> cursor_;
    std::unique_ptr<RowMap> map_;
    engine::Record record_;
    bool started_ = false;
};

}  // namespace tavrin::platform
