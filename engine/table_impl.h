// The Table of engine/table.h: a DbfFile and, when its header announces one, the production
// index beside it. Writes follow durability rule D9 and put a failed edit right by D13; writes are
// refused, with the reason, when any tag cannot be kept up to date.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "engine/dbf/dbf_file.h"
#include "engine/error.h"
#include "engine/fs/lock.h"
#include "engine/mdx/mdx_index.h"
#include "engine/table.h"

namespace tavrin::engine {

class TableImpl final : public Table {
public:
    TableImpl(FileSystem& fs, const std::string& dbfPath, TableOptions options);

    const std::string& path() const override { return dbf_.path(); }
    const std::vector<FieldInfo>& fields() const override { return dbf_.fields(); }
    std::optional<std::size_t> fieldIndex(std::string_view name) const override {
        return dbf_.fieldIndex(name);
    }

    std::uint32_t recordCount() const override { return dbf_.recordCount(); }
    void refresh() override {
        dbf_.refreshHeader();
        if (index_) index_->file().forgetRead();  // the next walk reads the headers again
    }
    Record read(std::uint32_t recno) override { return dbf_.readRecord(recno); }
    void readInto(std::uint32_t recno, Record& into) override {
        dbf_.readRecordInto(recno, into);
    }
    CoarseClock::time_point readInto(std::span<const std::uint32_t> recnos, std::span<Record> into,
                                     CoarseClock::duration maxAge) override {
        return dbf_.readRecordsInto(recnos, into, maxAge);
    }
    Record blankRecord() const override { return dbf_.blankRecord(); }
    std::vector<bool> deletedMarks() override;

    std::vector<std::string> tagNames() const override;
    std::unique_ptr<TagCursor> cursor(std::string_view tag) override;

    void lockRecord(std::uint32_t recno) override { dbf_.lockRecord(recno); }
    void unlockRecord(std::uint32_t recno) override { dbf_.unlockRecord(recno); }
    void update(std::uint32_t recno, const Record& record) override;
    std::uint32_t append(const Record& record) override;
    void indexStoredRecord(std::uint32_t recno) override;
    void markDeleted(std::uint32_t recno) override;

    DbfFile& dbf() { return dbf_; }
    MdxIndex* index() { return index_.get(); }  // null when the table has no production index
    // An index beside a table whose header names none (a spreadsheet saved the table): never
    // opened, only named in the errors; empty when there is none.
    const std::string& unnamedIndex() const { return unnamedIndex_; }

private:
    void requireWritable() const;
    void healLastRecord();
    void indexIfMissing(std::uint32_t recno);
    void indexIfMissing(std::uint32_t recno, const Record& record);
    void openIndex();
    void repairStaleIndex(const ErrorFacts& reason);
    bool rebuildAlone();
    bool settleFailedUpdate(std::uint32_t recno, const Record& before, const Record& after,
                            bool indexBegun);
    void requireUnlistedSlot(DbfAppend& append, const Record& record);
    void settleFailedAppend(DbfAppend& append, std::uint32_t recno, const Record& record,
                            bool indexBegun);

    FileSystem& fs_;
    TableOptions options_;
    DbfFile dbf_;
    RangeLock openLock_;  // dbf::kOpenLock, shared for as long as the table is open
    std::string mdxPath_;
    std::unique_ptr<MdxIndex> index_;
    std::string unnamedIndex_;
};

// Refuses (Fault::TableTailBlank) record recno of file when it is all NUL bytes: a table damaged
// past some point, which is not written to nor indexed (durability rule U5).
void requireRealRecord(const std::string& file, std::uint32_t recno,
                       std::span<const std::uint8_t> bytes);

// The table's open byte exclusively (durability rule D12), trying for a second: not held() while
// another process has the table open.
RangeLock lockTableAlone(DbfFile& dbf);

// The production index file of a table: <base>.mdx beside it, in whatever case it exists; the
// lower-case name when there is none.
std::string productionIndexPath(FileSystem& fs, const std::string& dbfPath, bool* exists);

}  // namespace tavrin::engine
