// A dBASE table opened for shared use together with its production index: the one object the
// dataset layer talks to. It reads records by number, walks any tag in key order, and writes
// records (update, append, mark deleted) keeping every tag of the index in step, under the
// byte-range locks other dBASE programs use. Every write is on disk (synced) when it returns:
// the record first, then its index keys, so that a crash leaves at worst an index that lacks the
// newest record, which the next opening puts right. An index that covers less than that is built
// again on opening when no other process has the table open (engine/table_open_lock.h); when
// others have, the opening is refused with what to do.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/file.h"
#include "engine/value.h"

namespace tavrin::engine {

struct FieldInfo {
    std::string name;  // upper case, as in the file
    char type = 'C';   // C, D, N, F, L, M, ...
    int length = 0;
    int decimals = 0;
    int offset = 0;  // of the value within the record; byte 0 is the deletion flag
};

struct RecordLayout;  // fields, record length and code page of one table

// One record's bytes. Values are decoded and encoded on access, through the table's code page.
class Record {
public:
    Record(std::shared_ptr<const RecordLayout> layout, std::vector<std::uint8_t> bytes);

    bool deleted() const;
    Value get(std::size_t field) const;
    // Throws EngineError(InvalidValue) and leaves the record as it was when the value does not fit
    // the field (too wide a number, text the code page cannot hold, a wrong kind of value).
    void set(std::size_t field, const Value& value);
    std::span<const std::uint8_t> bytes() const { return bytes_; }

private:
    std::shared_ptr<const RecordLayout> layout_;
    std::vector<std::uint8_t> bytes_;
};

// Walks one tag in key order. Duplicate keys come in record-number order.
class TagCursor {
public:
    virtual ~TagCursor() = default;
    virtual bool first() = 0;  // false when the tag is empty
    virtual bool last() = 0;
    virtual bool next() = 0;   // false, and no position, after the last entry
    virtual bool prior() = 0;  // false, and no position, before the first entry
    // Stands on the first entry whose key is at or after the key of value; false if none.
    virtual bool seek(const Value& value) = 0;
    // Stands on the entry of record recno, whose key is that of the given record's values.
    virtual bool seekRecord(const Record& record, std::uint32_t recno) = 0;
    virtual std::uint32_t recno() const = 0;
};

struct TableOptions {
    bool readOnly = false;
    // Look on opening whether the index covers the table, and build it again when it does not.
    // Off for `check`, which reports what it finds and changes nothing.
    bool checkIndex = true;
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
    virtual Record blankRecord() const = 0;
    // The deletion marks of records 1 to recordCount() (element recno - 1), from a few large
    // sequential reads rather than one read per record.
    virtual std::vector<bool> deletedMarks() = 0;

    // Tag names of the production index, and a cursor over one (NotFound if there is none).
    virtual std::vector<std::string> tagNames() const = 0;
    virtual std::unique_ptr<TagCursor> cursor(std::string_view tag) = 0;

    virtual void lockRecord(std::uint32_t recno) = 0;  // Locked: "Posten er låst av en annen bruker."
    virtual void unlockRecord(std::uint32_t recno) = 0;
    virtual void update(std::uint32_t recno, const Record& record) = 0;
    virtual std::uint32_t append(const Record& record) = 0;  // returns the new record number
    virtual void markDeleted(std::uint32_t recno) = 0;
};

}  // namespace tavrin::engine
