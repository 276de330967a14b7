// A dBASE table opened for shared use together with its production index: the one object the
// dataset layer talks to. It reads records by number, walks any tag in key order, and writes
// records (update, append, mark deleted) keeping every tag of the index in step, under the
// byte-range locks other dBASE programs use. Writes follow durability rules D1 and D9; opening
// mends what a crash left by D11 and D12 (docs/durability.md).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/clock/coarse_clock.h"
#include "engine/dbf/record.h"
#include "engine/error.h"
#include "engine/fs/file.h"
#include "engine/mdx/tag_cursor.h"
#include "engine/value.h"

namespace tavrin::engine {

struct TableOptions {
    bool readOnly = false;
    // Look on opening whether the index covers the table, and build it again when it does not.
    // Off for `check`, which reports what it finds and changes nothing.
    bool checkIndex = true;
    // A tag of the production index the program's writes need (the one it shows the rows in):
    // without it the table is opened, but only to be read. None when empty.
    std::string requiredTag{};
};

// A write whose undo the disk refused: the row is in the table (as record recno) but its index
// entry is not (Fault::AppendNotIndexed or Fault::EditNotIndexed, the failure as its cause); or
// a new row stored with its key while a later write or sync of the index failed
// (Fault::AppendIndexUnsynced). Either way the row is stored: posting it again would store it
// twice.
class StoredWithoutIndexError : public EngineError {
public:
    StoredWithoutIndexError(Fault fault, ErrorFacts facts) : EngineError(fault, std::move(facts)) {}
    std::uint32_t recno() const noexcept { return facts().record.value_or(0); }
};

class Table {
public:
    virtual ~Table() = default;

    // Opens dbfPath and, when its header announces one, its production index (found beside it
    // whatever the case of its name). Throws EngineError naming the file and what is wrong.
    static std::unique_ptr<Table> open(FileSystem& fs, const std::string& dbfPath,
                                       TableOptions options = {});

    virtual const std::string& path() const = 0;
    virtual const std::vector<FieldInfo>& fields() const = 0;
    virtual std::optional<std::size_t> fieldIndex(std::string_view name) const = 0;  // any case

    virtual std::uint32_t recordCount() const = 0;  // as of the last refresh()
    virtual void refresh() = 0;                     // re-reads the header: rows others appended
    virtual Record read(std::uint32_t recno) = 0;   // 1-based
    // The same into a record of this table the caller keeps, for walks. A record read a moment
    // ago is not copied again: into shares the block of the file it was read into.
    virtual void readInto(std::uint32_t recno, Record& into) = 0;
    // Many records at once into records of this table, one each; returns the moment the oldest
    // of the bytes given was read from the file (a record may come from what this handle read a
    // moment before, never more than maxAge before, which is at most the read-ahead's lifetime).
    virtual CoarseClock::time_point readInto(std::span<const std::uint32_t> recnos,
                                             std::span<Record> into,
                                             CoarseClock::duration maxAge) = 0;
    virtual Record blankRecord() const = 0;
    // The deletion marks of records 1 to recordCount() (element recno - 1), from a few large
    // sequential reads rather than one read per record.
    virtual std::vector<bool> deletedMarks() = 0;

    // Tag names of the production index, and a cursor over one (NotFound if there is none).
    virtual std::vector<std::string> tagNames() const = 0;
    virtual std::unique_ptr<TagCursor> cursor(std::string_view tag) = 0;

    virtual void lockRecord(std::uint32_t recno) = 0;  // Fault::RecordLocked
    virtual void unlockRecord(std::uint32_t recno) = 0;
    // A write that fails is undone before its error is thrown: the table is as it was, and the
    // same write can be tried again. Only when the undo itself fails is the row stored without
    // its index entry, and then the error is a StoredWithoutIndexError.
    virtual void update(std::uint32_t recno, const Record& record) = 0;
    virtual std::uint32_t append(const Record& record) = 0;  // returns the new record number
    // Puts record recno into the index when the index lacks it (a row stored without its index
    // entry, as a StoredWithoutIndexError of an append says); nothing when the index holds it.
    // Throws as a write does, and then the index is as it was.
    virtual void indexStoredRecord(std::uint32_t recno) = 0;
    virtual void markDeleted(std::uint32_t recno) = 0;
};

}  // namespace tavrin::engine
