// The commands of those who look after a table, for the program's tool and the tests: a new table
// with its index, filled in bulk; a full check that only reads, building the production index
// again, and a copy of the table and its index taken as one state.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dbf/record.h"
#include "engine/fs/file.h"
#include "engine/fs/lock.h"
#include "engine/mdx/mdx_rebuild.h"

namespace tavrin::engine {

// The rows of a table being made (createTable's fill), added in bulk: they go to the file many at
// a time under one append, and the header counts them once, at the end.
class NewRows {
public:
    virtual ~NewRows() = default;
    virtual std::optional<std::size_t> fieldIndex(std::string_view name) const = 0;  // any case
    virtual Record blankRecord() const = 0;
    // A row of this table after those added so far, marked deleted or not.
    virtual void add(const Record& row, bool deleted = false) = 0;
};

// Makes dbfPath, a new dBASE IV table of `fields` in Windows-1252, and beside it its production
// index with `tags`, built from the rows `fill` adds (when given; none: an empty table), and
// marks the fields a tag is on by itself as dBASE does. Refuses (TableExists, IndexExists) when a
// table or an index of that name is there, in any case of the name; a failure after that leaves
// neither file behind.
void createTable(FileSystem& fs, const std::string& dbfPath, const std::vector<FieldInfo>& fields,
                 const std::vector<TagSpec>& tags, const std::function<void(NewRows&)>& fill = {});

// A full check of a table and its production index: the header and every record readable; every
// tag holding exactly one entry per record (deleted ones included) with the record's key; keys in
// order; interior keys equal to the highest key below them; no page used twice; the free chain
// sound. It only reads.
// Beyond the index it finds what readers would refuse later: field types the program cannot read,
// a field name twice, deletion marks other than a space and '*', numbers and dates that are none.
// Notes are what is sound but worth knowing (bytes after the last record other than one 0x1A, a
// tag in an order the program does not know, which it reads in file order and never writes).
struct CheckReport {
    std::uint32_t rows = 0;
    std::uint32_t deleted = 0;
    std::size_t tags = 0;
    std::vector<std::string> faults;  // one sentence each; empty when all is well
    std::size_t faultsLeftOut = 0;    // found beyond those kept in faults
    std::vector<std::string> notes;   // one sentence each; not faults
    std::size_t faultCount() const { return faults.size() + faultsLeftOut; }
};

// Its sentences name the commands given to mend what it finds.
CheckReport checkTable(FileSystem& fs, const std::string& dbfPath, const Cures& cures = {});

// Reindex: opens the table at dbfPath and rebuilds its production index, refusing
// (Locked, kTableInUseMessage) while another process has the table open. When the index is
// missing, or cannot be read at all (empty, cut short), and newTags are given, a new index with
// those tags is made from the table (report.madeNew); without them that is refused.
RebuildReport reindexTable(FileSystem& fs, const std::string& dbfPath,
                           const std::vector<TagSpec>& newTags = {});

// A copy of a table and its production index taken as one state: while it is made no other
// program can edit, add or delete a row (the dBASE table lock) or change the index (its lock),
// so the two files agree with each other. The copies get the date and time in their names, the
// index the same name as its table, so that a copy opens as a table of its own.
struct BackupFiles {
    std::string table;  // paths of the copies
    std::string index;  // empty when the table has no production index
};

// Copies dbfPath (and its production index) into destination, created when missing, as
// <stem>-<stamp>.dbf and <stem>-<stamp>.mdx; stamp is the date and time, "YYYYMMDD-HHMMSS",
// followed by "-2", "-3" ... when a copy of that name exists (a copy is never replaced).
// Fault::BackupRowInEdit when another user keeps a row in edit and Fault::IndexLocked when
// another keeps the index locked, after some seconds of trying. The copies are made by
// durability rule D14, the index before the table.
BackupFiles backupTable(FileSystem& fs, const std::string& dbfPath, const std::string& destination,
                        const std::string& stamp,
                        const LockRetry& retry = {kWriteLockWait, std::chrono::milliseconds(50)});

}  // namespace tavrin::engine
