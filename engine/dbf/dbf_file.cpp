#include "engine/dbf/dbf_file.h"

#include <algorithm>
#include <limits>

#include "engine/dbf/dbf_format.h"
#include "engine/error.h"
#include "engine/fs/little_endian.h"

namespace tavrin::engine {

// --- RecordBlock ---------------------------------------------------------------------------

RecordBlock::RecordBlock(std::shared_ptr<const RecordLayout> layout, std::uint32_t first,
                         std::vector<std::uint8_t> bytes)
    : layout_(std::move(layout)),
      first_(first),
      count_(static_cast<std::uint32_t>(bytes.size() /
                                        static_cast<std::size_t>(layout_->recordLength))),
      bytes_(std::move(bytes)) {}

std::span<const std::uint8_t> RecordBlock::bytes(std::uint32_t i) const {
    const auto length = static_cast<std::size_t>(layout_->recordLength);
    if (i >= count_) throw EngineError(Fault::RecordNotInBlock, {.file = layout_->file});
    return std::span<const std::uint8_t>(bytes_).subspan(i * length, length);
}

Record RecordBlock::record(std::uint32_t i) const {
    auto b = bytes(i);
    return Record(layout_, std::vector<std::uint8_t>(b.begin(), b.end()), first_ + i);
}

// --- DbfFile: opening ----------------------------------------------------------------------

DbfFile::DbfFile(FileSystem& fs, std::string path, DbfOptions options)
    : fs_(fs), path_(std::move(path)), options_(std::move(options)) {
    file_ = fs.open(path_, options_.readOnly ? OpenMode::ReadOnly : OpenMode::ReadWrite);

    // The header with the field descriptors of any usual table in one read, then the size
    // (durability rule D6: the count before the size); a longer header is read whole after.
    std::vector<std::uint8_t> headerBytes(kFirstReadBytes);
    headerBytes.resize(file_->readAt(0, headerBytes));
    header_ =
        parseDbfHeader(std::span<const std::uint8_t>(headerBytes)
                           .first(std::min<std::size_t>(headerBytes.size(), dbf::header::kBytes)),
                       path_);
    const std::uint64_t size = file_->size();
    checkHeaderFits(header_, size, path_);
    if (headerBytes.size() < header_.headerLength) {
        headerBytes.resize(header_.headerLength);
        readExact(*file_, 0, headerBytes);
    }
    headerBytes.resize(header_.headerLength);

    layout_ = std::make_shared<const RecordLayout>(
        path_, parseFieldDescriptors(header_, headerBytes, path_), header_.recordLength,
        codePageForLanguageDriver(header_.languageDriver));
    cache_.emplace(header_.recordLength,
                   [this](std::uint32_t first, std::span<std::uint8_t> bytes) {
                       return file_->readAt(recordOffset(first), bytes);
                   });

    const std::uint8_t driver = header_.languageDriver;
    if (const auto page = languageDriverCodePage(driver); driver != 0 && !page)
        languageProblem_ =
            EngineError(Fault::TableLanguageUnknown, {.file = path_, .bytes = {driver}});
    else if (page && !canConvert(*page))
        languageProblem_ = EngineError(Fault::TableCodePageUnreadable,
                                       {.file = path_, .value = static_cast<std::uint64_t>(*page)});
    auto refuse = [this](Fault fault) { fixedRefusal_ = EngineError(fault, {.file = path_}); };
    if (options_.readOnly)
        refuse(Fault::TableOpenedReadOnly);
    else if (!isWritableDbfVersion(header_.version))
        refuse(Fault::TableVersionReadOnly);
    else if (header_.transactionFlag != 0)
        refuse(Fault::TableTransactionOpen);
    else if (header_.encryptionFlag != 0)
        refuse(Fault::TableEncrypted);
    else if (hasOldHeaderTerminator(header_, headerBytes, layout_->fields.size()))
        refuse(Fault::TableOldHeaderTerminator);
    else if (languageProblem_)
        fixedRefusal_ = languageProblem_;
    updateCount(header_.recordCount, size);
}

DbfFile::~DbfFile() = default;

void DbfFile::create(FileSystem& fs, const std::string& path, std::vector<FieldInfo> fields,
                     const DbfCreateOptions& create, const DbfOptions& options) {
    if (fs.exists(path)) throw EngineError(Fault::TableExists, {.file = path});
    const Date today = options.today ? options.today() : localToday();
    auto bytes = buildDbfHeader(fields, today, create.languageDriver, create.productionIndex,
                                create.taggedFields, path);
    // Durability rule D2: fails, not overwrites, if it appeared; removed again when not written.
    auto file = fs.open(path, OpenMode::CreateNew);
    try {
        file->writeAt(0, bytes);
        file->sync();
    } catch (...) {
        file.reset();
        try {
            fs.remove(path);  // ours, just made, and not a valid table
        } catch (...) {
        }
        throw;
    }
}

std::uint32_t DbfFile::wholeRecordsInFile(std::uint64_t size) const {
    if (size <= header_.headerLength) return 0;
    std::uint64_t whole = (size - header_.headerLength) / header_.recordLength;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(whole, 0xFFFFFFFFull));
}

// The header is read before the size: others raise the count only after their record is on disk,
// so a count read first is never larger than the size read after it, unless the file is damaged.
void DbfFile::updateCount(std::uint32_t headerCount, std::optional<std::uint64_t> size) {
    header_.recordCount = headerCount;
    knownSize_ = size ? *size : file_->size();
    std::uint32_t whole = wholeRecordsInFile(knownSize_);
    recordCount_ = std::min(headerCount, whole);
    writeRefusal_ = fixedRefusal_;
    if (!writeRefusal_ && headerCount > whole)
        writeRefusal_ = EngineError(Fault::TableCountBeyondFile,
                                    {.file = path_, .value = headerCount, .limit = whole});
}

void DbfFile::refreshHeader() { updateCount(readHeaderAgain()); }

std::uint32_t DbfFile::readHeaderAgain() {
    dropReadAhead();
    std::array<std::uint8_t, dbf::header::kBytes> fixed{};
    std::size_t got = file_->readAt(0, fixed);
    DbfHeader fresh = parseDbfHeader(std::span<const std::uint8_t>(fixed.data(), got), path_);
    if (fresh.headerLength != header_.headerLength || fresh.recordLength != header_.recordLength ||
        fresh.version != header_.version)
        throw EngineError(Fault::TableLayoutChanged, {.file = path_});
    fresh.transactionFlag = header_.transactionFlag;  // judged once, at opening
    fresh.encryptionFlag = header_.encryptionFlag;
    header_ = fresh;
    return fresh.recordCount;
}

// --- Reading -------------------------------------------------------------------------------

std::uint64_t DbfFile::recordOffset(std::uint32_t recno) const {
    return header_.headerLength + static_cast<std::uint64_t>(recno - 1) * header_.recordLength;
}

void DbfFile::requireRecord(std::uint32_t recno) {
    if (recno >= 1 && recno > recordCount_) refreshHeader();  // perhaps another user's new row
    if (recno < 1 || recno > recordCount_)
        throw EngineError(Fault::RecordNotFound, {.file = path_, .record = recno});
}

Record DbfFile::readRecord(std::uint32_t recno) {
    const auto bytes = readRecordBytes(recno);
    return Record(layout_, std::vector<std::uint8_t>(bytes.begin(), bytes.end()), recno);
}

const std::uint8_t* DbfFile::keptRecord(std::uint32_t recno, CoarseClock::time_point now,
                                        CoarseClock::time_point* readAt,
                                        CoarseClock::duration maxAge) {
    if (!recordLocks_.empty() && holdsRecordLock(recno)) return nullptr;
    return cache_->find(recno, recordCount_, now, readAt, maxAge);
}

std::span<const std::uint8_t> DbfFile::readAlone(std::uint32_t recno) {
    const bool locked = !recordLocks_.empty() && holdsRecordLock(recno);
    if (locked)
        if (auto it = readUnderLock_.find(recno); it != readUnderLock_.end()) return it->second;
    single_.resize(header_.recordLength);
    readExact(*file_, recordOffset(recno), single_);
    if (locked) readUnderLock_[recno] = single_;
    return single_;
}

std::span<const std::uint8_t> DbfFile::readRecordBytes(std::uint32_t recno) {
    requireRecord(recno);
    if (const std::uint8_t* kept = keptRecord(recno, CoarseClock::now()))
        return {kept, header_.recordLength};
    return readAlone(recno);
}

void DbfFile::readRecordInto(std::uint32_t recno, Record& into) {
    requireRecord(recno);
    if (const std::uint8_t* kept = keptRecord(recno, CoarseClock::now()))
        into.view(cache_->lastRoom(), kept, recno);
    else
        into.assign(readAlone(recno), recno);
}

CoarseClock::time_point DbfFile::readRecordsInto(std::span<const std::uint32_t> recnos,
                                                 std::span<Record> into,
                                                 CoarseClock::duration maxAge) {
    const auto now = CoarseClock::now();
    auto oldest = now;
    const std::size_t n = std::min(recnos.size(), into.size());
    const std::size_t length = header_.recordLength;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t recno = recnos[i];
        if (recno - 1 >= recordCount_) requireRecord(recno);
        auto readAt = now;
        const std::uint8_t* kept = keptRecord(recno, now, &readAt, maxAge);
        if (!kept) {
            into[i].assign(readAlone(recno), recno);
            continue;
        }
        const SharedRoom& room = cache_->lastRoom();
        into[i].view(room, kept, recno);
        oldest = std::min(oldest, readAt);
        if (!recordLocks_.empty()) continue;  // a record locked here is read alone
        // The records right after it in the file, while the walk asks for them in that order:
        // from the same block, as fresh as it is.
        const std::size_t most = std::min<std::size_t>(
            {n - i - 1, cache_->heldAfter(recno), recordCount_ - recno});
        const std::uint32_t* const after = recnos.data() + i + 1;
        std::size_t run = 0;
        for (; run < most && after[run] == recno + 1 + run; ++run)
            into[i + 1 + run].view(room, kept + (run + 1) * length,
                                   recno + 1 + static_cast<std::uint32_t>(run));
        cache_->tookRun(recno, static_cast<std::uint32_t>(run));
        i += run;
    }
    return oldest;
}

std::vector<std::uint8_t> DbfFile::slotBytes(std::uint32_t recno) {
    std::vector<std::uint8_t> bytes(header_.recordLength);
    bytes.resize(recno == 0 ? 0 : file_->readAt(recordOffset(recno), bytes));
    return bytes;
}

RecordBlock DbfFile::readRecords(std::uint32_t first, std::uint32_t count) {
    std::uint32_t n = 0;
    if (first >= 1 && first <= recordCount_)
        n = std::min<std::uint32_t>(count, recordCount_ - first + 1);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n) * header_.recordLength);
    if (n > 0) readExact(*file_, recordOffset(first), bytes);
    return RecordBlock(layout_, first, std::move(bytes));
}

// --- Writing -------------------------------------------------------------------------------

Date DbfFile::today() const { return options_.today ? options_.today() : localToday(); }

void DbfFile::requireWritable() const {
    if (writeRefusal_) throw *writeRefusal_;
}

void DbfFile::markProductionIndexLocked(std::uint8_t language) {
    requireWritable();
    const std::uint8_t bytes[] = {1, language};
    file_->writeAt(dbf::header::kProductionIndex, bytes);
    file_->sync();
    header_.productionIndex = 1;
    header_.languageDriver = language;
    auto layout = std::make_shared<RecordLayout>(*layout_);
    layout->codePage = codePageForLanguageDriver(language);
    layout_ = std::move(layout);
    dropReadAhead();
}

void DbfFile::stampDateLocked() {
    auto date = dbfDateBytes(today());
    if (date == header_.updated) return;
    file_->writeAt(dbf::header::kUpdated, date);
    header_.updated = date;
}

void DbfFile::lockRecord(std::uint32_t recno) {
    requireWritable();
    requireRecord(recno);
    if (holdsRecordLock(recno)) return;
    dropReadAhead();  // what this handle read before the lock may be old by now
    recordLocks_.emplace(recno, acquireRecordLock(recno));
}

void DbfFile::unlockRecord(std::uint32_t recno) {
    readUnderLock_.erase(recno);
    recordLocks_.erase(recno);
}

RangeLock DbfFile::acquireRecordLock(std::uint32_t recno) {
    return RangeLock::acquire(*file_, dbf::recordLock(recno), LockKind::Exclusive,
                              options_.recordLockRetry, Fault::RecordLocked);
}

void DbfFile::writeInPlace(std::uint32_t recno, std::size_t at,
                           std::span<const std::uint8_t> bytes, bool pathChecked) {
    requireWritable();
    requireRecord(recno);
    dropReadAhead();
    RangeLock ownLock;
    if (!holdsRecordLock(recno)) {
        ownLock = acquireRecordLock(recno);
        pathChecked = false;  // not under this lock
    }
    if (!pathChecked) requireStillAtPath();
    // What the record holds is known again only once the write succeeded.
    auto known = readUnderLock_.extract(recno);
    file_->writeAt(recordOffset(recno) + at, bytes);
    if (known && at + bytes.size() <= known.mapped().size() && !ownLock.held()) {
        std::copy(bytes.begin(), bytes.end(), known.mapped().begin() + static_cast<std::ptrdiff_t>(at));
        readUnderLock_.insert(std::move(known));
    }
    // Today's date goes into the header under the gate, unless the header holds it already as
    // this handle last read or wrote it (the same look the date's own write makes).
    if (dbfDateBytes(today()) != header_.updated) {
        auto gate = RangeLock::acquire(*file_, dbf::kGateLock, LockKind::Exclusive,
                                       options_.appendLockRetry, Fault::TableLocked);
        stampDateLocked();
    }
    file_->sync();  // durability rule D4: the record and the date, under the record's lock
}

void DbfFile::writeRecord(std::uint32_t recno, const Record& record, bool pathChecked) {
    if (record.bytes().size() != header_.recordLength)
        throw EngineError(Fault::RecordWrongLength, {.file = path_});
    writeInPlace(recno, 0, record.bytes(), pathChecked);
}

void DbfFile::writeMark(std::uint32_t recno, std::uint8_t mark) {
    writeInPlace(recno, 0, std::span<const std::uint8_t>(&mark, 1));
}

DbfAppend DbfFile::beginAppend(const std::function<void()>& thenLock) {
    requireWritable();
    return DbfAppend(*this, thenLock);
}

std::uint32_t DbfFile::append(const Record& record) {
    auto session = beginAppend();
    std::uint32_t recno = session.nextRecno();
    session.write(record);
    session.commit();
    return recno;
}

// --- DbfAppend -----------------------------------------------------------------------------

DbfAppend::DbfAppend(DbfFile& dbf, const std::function<void()>& thenLock) : dbf_(&dbf) {
    File& file = *dbf.file_;
    const LockRetry& retry = dbf.options_.appendLockRetry;
    appendAndGateLock_ = dbf.lockAppendAndGate(retry);
    dbf.requireStillAtPath();
    if (thenLock) thenLock();
    // The count as it is now, under the lock (durability rule D6: before the size), then in one
    // read the last record, which an append looks at before it adds its own, and the slot the
    // new record fills: where the file ends within them (after the end-of-file mark, as it
    // usually does), that read tells the file's size too.
    const std::uint32_t count = dbf.readHeaderAgain();
    const std::size_t length = dbf.header_.recordLength;
    const std::uint64_t from = dbf.recordOffset(std::max<std::uint32_t>(count, 1));
    const std::size_t before = count >= 1 ? length : 0;  // the last record's bytes in the read
    std::vector<std::uint8_t> read(before + length);
    read.resize(dbf.file_->readAt(from, read));
    std::optional<std::uint64_t> size;
    if (!read.empty() && read.size() < before + length) size = from + read.size();
    dbf.updateCount(count, size);
    dbf.requireWritable();
    base_ = dbf.header_.recordCount;
    sizeBefore_ = dbf.knownSize_;
    if (before > 0 && read.size() >= before) last_.assign(read.begin(), read.begin() + before);
    if (read.size() > before) overwritten_.assign(read.begin() + before, read.end());
    std::copy(dbf.header_.updated.begin(), dbf.header_.updated.end(), headerBefore_.begin());
    put32(headerBefore_, dbf::header::kRecordCount - dbf::header::kUpdated, base_);
    if (base_ >= dbf::kMaxRecords) throw EngineError(Fault::TableFull, {.file = dbf.path_});
    recordLock_ = RangeLock::acquire(file, dbf::recordLock(base_ + 1), LockKind::Exclusive, retry,
                                     Fault::RecordLocked);
}

void DbfAppend::write(const Record& record) {
    if (record.bytes().size() != dbf_->header_.recordLength)
        throw EngineError(Fault::RecordWrongLength, {.file = dbf_->path_});
    writeRecords(record.bytes());
}

void DbfAppend::writeRecords(std::span<const std::uint8_t> records) {
    const std::size_t length = dbf_->header_.recordLength;
    if (records.empty()) return;
    if (records.size() % length != 0)
        throw EngineError(Fault::RecordsWrongLength, {.file = dbf_->path_});
    const std::uint64_t n = records.size() / length;
    if (base_ + written_ + n >= dbf::kMaxRecords)
        throw EngineError(Fault::TableFull, {.file = dbf_->path_});
    // The records and the end-of-file byte in one write; anything after them is left as it
    // was: it lies beyond the count and means nothing.
    std::vector<std::uint8_t> out;
    out.reserve(records.size() + 1);
    out.assign(records.begin(), records.end());
    out.push_back(dbf::kEndOfFile);
    dbf_->dropReadAhead();
    const std::uint64_t at = dbf_->recordOffset(base_ + written_ + 1);
    heldBefore(at + out.size());  // for rollback()
    dbf_->file_->writeAt(at, out);
    dbf_->file_->sync();  // durability rule D5: the records on disk before they are counted
    written_ += static_cast<std::uint32_t>(n);
    sizeAfter_ = std::max(sizeAfter_, at + out.size());
}

std::span<const std::uint8_t> DbfAppend::heldBefore(std::uint64_t end) {
    const std::uint64_t first = dbf_->recordOffset(base_ + 1);
    end = std::min<std::uint64_t>(sizeBefore_, end);
    if (end > first + overwritten_.size()) {
        const std::size_t keptBefore = overwritten_.size();
        overwritten_.resize(static_cast<std::size_t>(end - first));
        const std::uint64_t from = first + keptBefore;
        std::span<std::uint8_t> more(overwritten_.data() + keptBefore, end - from);
        more = more.first(dbf_->file_->readAt(from, more));
        overwritten_.resize(keptBefore + more.size());
    }
    return std::span<const std::uint8_t>(overwritten_)
        .first(static_cast<std::size_t>(
            std::min<std::uint64_t>(overwritten_.size(), end > first ? end - first : 0)));
}

Record DbfAppend::lastRecord() {
    if (base_ == 0) throw EngineError(Fault::RecordNotFound, {.file = dbf_->path_, .record = 0});
    if (last_.size() != dbf_->header_.recordLength) return dbf_->readRecord(base_);
    return Record(dbf_->layout_, last_, base_);
}

std::vector<std::uint8_t> DbfAppend::slotBytes() {
    const std::span<const std::uint8_t> held =
        heldBefore(dbf_->recordOffset(nextRecno()) + dbf_->header_.recordLength);
    const std::uint64_t skip = dbf_->recordOffset(nextRecno()) - dbf_->recordOffset(base_ + 1);
    if (held.size() <= skip) return {};
    return {held.begin() + static_cast<std::ptrdiff_t>(skip), held.end()};
}

void DbfAppend::commit() {
    const std::uint32_t count = base_ + written_;
    if (count == dbf_->header_.recordCount) return;
    // The date and the count are neighbours: one write of header bytes from the date on.
    constexpr std::size_t kFrom = dbf::header::kUpdated;
    std::array<std::uint8_t, dbf::header::kRecordCount + 4 - kFrom> bytes{};
    auto date = dbfDateBytes(dbf_->today());
    std::copy(date.begin(), date.end(), bytes.begin());
    put32(bytes, dbf::header::kRecordCount - kFrom, count);
    countWritten_ = true;  // from here on the disk may hold the raised count
    dbf_->file_->writeAt(kFrom, bytes);
    dbf_->file_->sync();  // durability rule D5: the count, after the records
    dbf_->header_.updated = date;
    // Under the append byte no one else changes the file's length: it is known.
    dbf_->updateCount(count, std::max(sizeBefore_, sizeAfter_));
}

bool DbfAppend::rollback() noexcept {
    File& file = *dbf_->file_;
    dbf_->dropReadAhead();
    // A commit whose write or sync failed has left the raised count in the file, or half of it:
    // the header is written back whenever commit() got as far as writing it.
    if (countWritten_ || dbf_->header_.recordCount != base_) {
        try {
            file.writeAt(dbf::header::kUpdated, headerBefore_);
            file.sync();
            std::copy(headerBefore_.begin(), headerBefore_.begin() + 3,
                      dbf_->header_.updated.begin());
            dbf_->updateCount(base_);
            countWritten_ = false;
        } catch (...) {
            // The header may or may not have reached the disk: what it says now is what counts,
            // and when it cannot be read, the records may be counted.
            try {
                dbf_->refreshHeader();
            } catch (...) {
                return false;
            }
            if (dbf_->header_.recordCount != base_) return false;
        }
    }
    // Beyond the count the bytes mean nothing; putting them back is tidiness, not safety.
    try {
        if (!overwritten_.empty()) file.writeAt(dbf_->recordOffset(base_ + 1), overwritten_);
        if (file.size() > sizeBefore_) file.truncate(sizeBefore_);
        file.sync();
    } catch (...) {
    }
    written_ = 0;
    try {
        dbf_->refreshHeader();
    } catch (...) {
    }
    return true;
}

}  // namespace tavrin::engine
