// One open dBASE table file (.DBF), shared with other programs: header and field descriptors,
// records by number, in-place updates, appends and deletion marks, under the byte-range locks of
// engine/dbf/dbf_format.h. It knows nothing of indexes; the table (engine/table_impl.cpp) keeps
// the MDX in step around these calls. Writes follow durability rules D1 and D4 to D6
// (docs/durability.md). Records come from blocks of the file read a moment ago, so that a walk
// reads the file a block at a time (see readRecord).
//
// Appending while the index is written too (two phases, locks held throughout):
//     auto append = dbf.beginAppend(lockIndex);  // append byte -> gate -> index lock ->
//                                               // re-read count and last record -> record byte
//     std::uint32_t recno = append.nextRecno();
//     append.write(record);                 // durability rule D5: written, not yet counted
//     append.commit();                      // counted
//     index.insert(key, recno);             // still under the append lock
//   // the locks go when `append` goes out of scope.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/clock/coarse_clock.h"
#include "engine/dbf/dbf_format.h"
#include "engine/dbf/dbf_header.h"
#include "engine/dbf/record.h"
#include "engine/dbf/record_cache.h"
#include "engine/dbf/record_layout.h"
#include "engine/error.h"
#include "engine/fs/file.h"
#include "engine/fs/lock.h"

namespace tavrin::engine {

struct DbfOptions {
    bool readOnly = false;
    LockRetry recordLockRetry{std::chrono::milliseconds(2000)};
    LockRetry appendLockRetry{kWriteLockWait};  // append and gate bytes
    std::function<Date()> today{};  // the date written into the header; empty: the local date
};

struct DbfCreateOptions {
    std::uint8_t languageDriver = dbf::kLanguageDriverWindows1252;
    bool productionIndex = false;             // a <name>.MDX comes with the table
    std::vector<std::string> taggedFields{};  // marked as having a tag in the index
};

// Consecutive records read with one read, for scans.
class RecordBlock {
public:
    RecordBlock(std::shared_ptr<const RecordLayout> layout, std::uint32_t first,
                std::vector<std::uint8_t> bytes);
    std::uint32_t first() const { return first_; }  // record number of the first record
    std::uint32_t size() const { return count_; }
    std::span<const std::uint8_t> bytes(std::uint32_t i) const;  // i counts from 0
    bool deleted(std::uint32_t i) const { return bytes(i)[0] == dbf::kDeleted; }
    Record record(std::uint32_t i) const;

private:
    std::shared_ptr<const RecordLayout> layout_;
    std::uint32_t first_;
    std::uint32_t count_;
    std::vector<std::uint8_t> bytes_;
};

class DbfFile;

// An append in progress: holds the append byte, the gate and the first new record's byte.
class DbfAppend {
public:
    DbfAppend(DbfAppend&&) = default;
    ~DbfAppend() = default;

    std::uint32_t nextRecno() const { return base_ + written_ + 1; }
    // What the file holds at nextRecno()'s slot (fewer bytes, or none, where it ends before the
    // slot does), read once with what rollback() needs to put back.
    std::vector<std::uint8_t> slotBytes();
    // The table's last record before this append (base_ >= 1), as read under its lock.
    Record lastRecord();
    // Writes records after those already written in this append, then 0x1A, and syncs.
    void write(const Record& record);
    void writeRecords(std::span<const std::uint8_t> wholeRecords);
    // Raises the header's count over everything written so far, with today's date; synced.
    void commit();
    // Puts the table back as it was before this append, for a write, a sync or an index change
    // that failed (durability rule U1): the header's count and date first, once commit() has
    // tried to write them, then the bytes the records and the end-of-file mark were written over,
    // and the file's old length. Returns true when the count is back, so that the records are no
    // longer in the table; false when the disk refused the header and it reads the raised count
    // (or cannot be read), and the records stay counted.
    bool rollback() noexcept;

private:
    friend class DbfFile;
    DbfAppend(DbfFile& dbf, const std::function<void()>& thenLock);
    // What the file held from the first new record's place up to end, within its old length;
    // read once, for rollback() and slotBytes().
    std::span<const std::uint8_t> heldBefore(std::uint64_t end);
    DbfFile* dbf_;
    RangeLock appendAndGateLock_;
    RangeLock recordLock_;
    std::uint32_t base_ = 0;  // the count re-read under the lock
    std::uint32_t written_ = 0;
    bool countWritten_ = false;  // commit() has written the raised count, to disk or not
    // What rollback() puts back: the file's length and header date and count before the
    // append, and the bytes from the first new record on that the append wrote over.
    std::uint64_t sizeBefore_ = 0;
    std::uint64_t sizeAfter_ = 0;  // the end of what this append wrote
    std::array<std::uint8_t, 7> headerBefore_{};
    std::vector<std::uint8_t> overwritten_;
    std::vector<std::uint8_t> last_;  // the last record's bytes, read with the slot's
};

class DbfFile {
public:
    // Opens for shared use (read and write unless options.readOnly). Reads the header only.
    // Throws EngineError naming the file: NotFound, Io, Corrupt or Unsupported.
    DbfFile(FileSystem& fs, std::string path, DbfOptions options = {});
    DbfFile(const DbfFile&) = delete;
    DbfFile& operator=(const DbfFile&) = delete;
    ~DbfFile();

    // Writes a new, empty dBASE IV table. Refuses (Io) when the file exists.
    static void create(FileSystem& fs, const std::string& path, std::vector<FieldInfo> fields,
                       const DbfCreateOptions& create = {}, const DbfOptions& options = {});

    const std::string& path() const { return path_; }
    const DbfHeader& header() const { return header_; }
    const std::vector<FieldInfo>& fields() const { return layout_->fields; }
    const std::shared_ptr<const RecordLayout>& layout() const { return layout_; }
    std::optional<std::size_t> fieldIndex(std::string_view name) const {
        return layout_->fieldIndex(name);
    }

    // Records the file really holds, as of the last refresh: the header's count, or fewer when
    // the file ends before that many whole records.
    std::uint32_t recordCount() const { return recordCount_; }
    void refreshHeader();  // re-reads the count (rows others appended) and the file's size

    // Why writes are refused (read-only handle, a version or header flag we must not write, a
    // count beyond the file's end); nullopt when they are allowed.
    const std::optional<EngineError>& writeRefusal() const { return writeRefusal_; }
    // A language driver byte that names no code page we know, or one whose characters this
    // program lacks: the text is read as Windows-1252 and writes are refused. None otherwise.
    const std::optional<EngineError>& languageProblem() const { return languageProblem_; }

    Record blankRecord() const { return Record(layout_, layout_->blankRecord()); }
    // 1-based; NotFound outside 1..recordCount(). Records come from blocks of the file read a
    // moment ago (RecordCache), so a walk reads the file a block at a time. What is kept is never
    // used for a record whose lock this handle holds, nor after refreshHeader(), a write or a
    // lock taken through this handle, nor once it is older than kReadAheadLifetime: a read is
    // never more than that behind the file, and never behind it after a refresh or under a lock.
    Record readRecord(std::uint32_t recno);
    // The same bytes without a Record made for them: valid until the next read, write, lock or
    // refresh through this handle.
    std::span<const std::uint8_t> readRecordBytes(std::uint32_t recno);
    // The same into a record of this table the caller keeps, for walks: a record kept from a
    // read a moment ago is shared with the block it was read into (Record::view), not copied.
    void readRecordInto(std::uint32_t recno, Record& into);
    // Records recnos into records of this table (one each), as readRecordInto reads them, none
    // read longer than maxAge ago (at most the read-ahead's lifetime); returns the moment the
    // oldest of the bytes given was read from the file.
    CoarseClock::time_point readRecordsInto(std::span<const std::uint32_t> recnos,
                                            std::span<Record> into,
                                            CoarseClock::duration maxAge = kReadAheadLifetime);
    static constexpr std::chrono::milliseconds kReadAheadLifetime = RecordCache::kLifetime;
    // What the file holds at record slot recno, counted or not: fewer bytes (none) where the
    // file ends before the slot does.
    std::vector<std::uint8_t> slotBytes(std::uint32_t recno);
    // Up to count records from recno first on, clipped at recordCount(), in one read.
    RecordBlock readRecords(std::uint32_t first, std::uint32_t count);

    // Sets the production-index flag (byte 28) and the language driver (byte 29), for a table a
    // spreadsheet saved without them beside its index; synced. The text is read in the code page
    // of language from then on. REQUIRES: the caller holds the gate (dbf::kGateLock) through
    // this handle, and no other handle has the table open for writing.
    void markProductionIndexLocked(std::uint8_t language);

    // Writes take the record's lock for the moment unless this handle holds it already.
    // pathChecked: the caller called requireStillAtPath() under the lock it holds now.
    void writeRecord(std::uint32_t recno, const Record& record, bool pathChecked = false);
    void markDeleted(std::uint32_t recno) { writeMark(recno, dbf::kDeleted); }
    // The record's first byte: dbf::kDeleted, or the mark it had, put back after a failed delete.
    void writeMark(std::uint32_t recno, std::uint8_t mark);
    // thenLock, when given, takes the caller's further locks (the index lock, durability rule D9)
    // once the append byte and the gate are held, before the count and the last record are read:
    // other writers change the last record only under the index lock.
    DbfAppend beginAppend(const std::function<void()>& thenLock = {});
    std::uint32_t append(const Record& record);  // returns the new record's number

    // Fault::RecordLocked when another user holds it after retrying.
    void lockRecord(std::uint32_t recno);
    void unlockRecord(std::uint32_t recno);
    bool holdsRecordLock(std::uint32_t recno) const { return recordLocks_.count(recno) != 0; }

    // Refuses (Fault::FileReplaced) when the path no longer leads to the file this handle has
    // open (durability rule U4). Every write calls it under its lock; a caller may call it before
    // a write it cannot take back.
    void requireStillAtPath() {
        if (!openIdentity_) openIdentity_ = file_->identity();
        engine::requireStillAtPath(fs_, file_->path(), *openIdentity_);
    }

    // The file itself, for byte-range locks a caller coordinates with this table.
    File& file() { return *file_; }
    // The append byte and the gate, exclusively, as whoever adds rows or writes the index anew
    // takes them: neighbours, so in one call (others see them taken as when taken one after the
    // other). Fault::TableLocked when others keep either for longer than retry.
    RangeLock lockAppendAndGate(const LockRetry& retry) {
        return RangeLock::acquire(*file_, dbf::kAppendAndGateLock, LockKind::Exclusive, retry,
                                  Fault::TableLocked);
    }

private:
    friend class DbfAppend;
    void dropReadAhead() { cache_->clear(); }
    // Re-reads the header's fixed bytes (the count as the header holds it, returned), leaving
    // the size and the count of records held to updateCount().
    std::uint32_t readHeaderAgain();
    void requireWritable() const;
    void requireRecord(std::uint32_t recno);
    // Record recno as kept from a read a moment ago (readAt, when given, set to that moment), or
    // nullptr where it is to be read alone: under this handle's lock, or cut from the file.
    const std::uint8_t* keptRecord(std::uint32_t recno, CoarseClock::time_point now,
                                   CoarseClock::time_point* readAt = nullptr,
                                   CoarseClock::duration maxAge = kReadAheadLifetime);
    std::span<const std::uint8_t> readAlone(std::uint32_t recno);
    std::uint64_t recordOffset(std::uint32_t recno) const;
    std::uint32_t wholeRecordsInFile(std::uint64_t size) const;
    // size: the file's, read after the count; read now when not given.
    void updateCount(std::uint32_t headerCount, std::optional<std::uint64_t> size = {});
    // What opening reads of the header at once: the descriptors of up to 120 fields.
    static constexpr std::size_t kFirstReadBytes = 4096;
    void writeInPlace(std::uint32_t recno, std::size_t at, std::span<const std::uint8_t> bytes,
                      bool pathChecked = false);
    RangeLock acquireRecordLock(std::uint32_t recno);
    void stampDateLocked();  // caller holds the gate
    Date today() const;

    FileSystem& fs_;
    std::string path_;
    DbfOptions options_;
    std::unique_ptr<File> file_;
    std::optional<std::optional<FileIdentity>> openIdentity_;  // of file_, once asked for
    DbfHeader header_;
    std::shared_ptr<const RecordLayout> layout_;
    std::uint32_t recordCount_ = 0;
    std::uint64_t knownSize_ = 0;              // the file's size when the count was last read
    std::optional<EngineError> fixedRefusal_;  // from the version, flags or the handle
    std::optional<EngineError> languageProblem_;
    std::optional<EngineError> writeRefusal_;
    std::map<std::uint32_t, RangeLock> recordLocks_;
    // Records read (or written) since this handle took their lock, which no other writer changes
    // while it is held: read once under it.
    std::map<std::uint32_t, std::vector<std::uint8_t>> readUnderLock_;
    // What was read a moment ago (made once the header is known).
    std::optional<RecordCache> cache_;
    std::vector<std::uint8_t> single_;  // a record read alone
};

}  // namespace tavrin::engine
