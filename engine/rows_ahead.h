// The rows a forward walk of a table reads ahead of itself: the record numbers of the entries
// after the cursor's that the cursor holds already (the rest of its leaf) and their records, read
// at once, each sharing the block of the file it was read into rather than a copy of its bytes
// (Table::readInto), so that the walk's row is the bytes the read put there. The walk's owner
// (the dataset) takes its rows from them, with no call into the table, while they are fresh: no
// older than the engine's read-ahead, so that a row is never more behind the file than a row read
// alone. The owner moves its cursor on over the rows taken only when it uses the cursor again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/clock/deadline_watch.h"
#include "engine/dbf/record_cache.h"
#include "engine/table.h"

namespace tavrin::engine {

class RowsAhead {
public:
    static constexpr std::size_t kRows = 256;
    // How long rows are used after their records were read, and how long before the rows are
    // read their records may have been kept: at least kUsable - kReadFresh of use for each fill.
    static constexpr CoarseClock::duration kUsable =
        RecordCache::kLifetime - 2 * DeadlineWatch::kTick;
    static constexpr CoarseClock::duration kReadFresh =
        kUsable - std::chrono::milliseconds(20);

    // The rows after the cursor's entry; none when the cursor cannot tell them, or a record among
    // them cannot be read now (the walk then reads them one by one and meets what it meets).
    void fill(Table& table, TagCursor& cursor);
    void clear() { size_ = next_ = 0; }
    // Nothing kept: for a table opened again, whose records may be of another table.
    void release() {
        clear();
        recnos_.clear();
        rows_.clear();
    }

    // The next row that is not deleted, when there is one and the rows are fresh: its record
    // number, with its record taken into into (Record::takeFrom); passed counts the rows gone
    // by, deleted ones too. 0 when there is none: the rows left are no longer used.
    std::uint32_t takeShown(Record& into, std::size_t& passed) {
        std::size_t at = next_;
        if (at == size_) return 0;
        if (stale_.passed()) {
            clear();
            return 0;
        }
        const Record* const rows = rows_.data();
        while (at < size_ && rows[at].deleted()) ++at;
        if (at == size_) {
            passed += at - next_;
            next_ = at;
            return 0;
        }
        passed += at + 1 - next_;
        next_ = at + 1;
        into.takeFrom(rows_[at]);
        return recnos_[at];
    }

private:
    std::vector<std::uint32_t> recnos_;
    std::vector<Record> rows_;
    std::size_t size_ = 0;
    std::size_t next_ = 0;
    DeadlineWatch stale_;  // when the oldest of the rows is no longer to be used
};

}  // namespace tavrin::engine
