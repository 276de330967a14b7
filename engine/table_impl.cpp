#include "engine/table_impl.h"

#include <algorithm>

#include "engine/error.h"
#include "engine/fs/path.h"
#include "engine/mdx/index_staleness.h"
#include "engine/mdx/mdx_cursor.h"
#include "engine/mdx/mdx_rebuild.h"

namespace tavrin::engine {

std::unique_ptr<Table> Table::open(FileSystem& fs, const std::string& dbfPath,
                                   TableOptions options) {
    return std::make_unique<TableImpl>(fs, dbfPath, options);
}

std::string productionIndexPath(FileSystem& fs, const std::string& dbfPath, bool* exists) {
    std::string directory = parentPath(dbfPath);
    std::string name = fileStem(dbfPath) + ".mdx";
    if (auto found = fs.findIgnoringCase(directory, name)) {
        if (exists) *exists = true;
        return *found;
    }
    if (exists) *exists = false;
    return besidePath(dbfPath, name);
}

namespace {
DbfOptions dbfOptions(const TableOptions& options) {
    DbfOptions o;
    o.readOnly = options.readOnly;
    return o;
}

// Long enough for another process to build the index of a big table again.
const LockRetry kOpenLockRetry{std::chrono::seconds(60), std::chrono::milliseconds(50)};

// Waits while another process holds the open byte exclusively (it is rebuilding the index).
RangeLock shareOpenLock(DbfFile& dbf) {
    return RangeLock::acquire(dbf.file(), dbf::kOpenLock, LockKind::Shared, kOpenLockRetry,
                              Fault::TableBeingRebuilt);
}
}  // namespace

RangeLock lockTableAlone(DbfFile& dbf) {
    return RangeLock::tryAcquire(dbf.file(), dbf::kOpenLock, LockKind::Exclusive,
                                 LockRetry{std::chrono::milliseconds(1000)});
}

TableImpl::TableImpl(FileSystem& fs, const std::string& dbfPath, TableOptions options)
    : fs_(fs), options_(options), dbf_(fs, dbfPath, dbfOptions(options)) {
    openLock_ = shareOpenLock(dbf_);
    bool exists = false;
    if (dbf_.header().productionIndex == 0) {
        const std::string beside = productionIndexPath(fs, dbfPath, &exists);
        if (exists) unnamedIndex_ = beside;
        return;
    }
    mdxPath_ = productionIndexPath(fs, dbfPath, &exists);
    if (!exists) throw EngineError(Fault::IndexMissing, {.file = mdxPath_});
    openIndex();
    bool writable = !options.readOnly && !dbf_.writeRefusal();
    if (writable && !index_->refusal()) healLastRecord();
    if (!options.checkIndex) return;
    if (auto reason = staleIndexReason(dbf_, *index_)) repairStaleIndex(*reason);
}

void TableImpl::openIndex() {
    index_.reset();
    bool writable = !options_.readOnly && !dbf_.writeRefusal();
    RecordReader reader = [this](std::uint32_t recno) -> std::vector<std::uint8_t> {
        if (recno == 0 || recno > dbf_.recordCount()) return {};
        Record record = dbf_.readRecord(recno);
        return {record.bytes().begin(), record.bytes().end()};
    };
    index_ = std::make_unique<MdxIndex>(fs_, mdxPath_, dbf_.fields(), dbf_.layout()->codePage,
                                        dbf_.header().languageDriver, writable, reader,
                                        options_.requiredTag);
    // Leaves a write reads name records this table holds (others' new rows are looked for
    // first).
    index_->setRecordCount([this](bool refresh) {
        if (refresh) dbf_.refreshHeader();
        return dbf_.recordCount();
    });
}

// A record of nothing but NUL bytes (no deletion mark, no data) is what a count raised over a
// sparse or zeroed tail of the file counts. No program writes one.
void requireRealRecord(const std::string& file, std::uint32_t recno,
                       std::span<const std::uint8_t> bytes) {
    if (std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; }))
        throw EngineError(Fault::TableTailBlank, {.file = file, .record = recno});
}

// An index that covers less than the table would leave rows out of date order: it is built
// again from the table when this process has the table to itself; else the opening is refused
// with what to do, since replacing the index under other users' feet would lose their writes.
void TableImpl::repairStaleIndex(const ErrorFacts& reason) {
    if (options_.readOnly || dbf_.writeRefusal() || index_->refusal())
        throw EngineError(Fault::IndexStaleReadOnly, reason);
    if (rebuildAlone()) return;
    // Another opener may have built it while this one waited.
    if (auto still = staleIndexReason(dbf_, *index_))
        throw EngineError(Fault::IndexStaleInUse, *still);
}

bool TableImpl::rebuildAlone() {
    index_.reset();
    openLock_.release();
    RangeLock alone = lockTableAlone(dbf_);
    if (!alone.held()) {
        openLock_ = shareOpenLock(dbf_);
        openIndex();
        return false;
    }
    openIndex();
    if (staleIndexReason(dbf_, *index_)) {
        index_.reset();
        rebuildProductionIndex(fs_, dbf_, mdxPath_);
        openIndex();
    }
    alone.share();
    openLock_ = std::move(alone);
    return true;
}

// A write that died after the record reached the table and before the index did leaves the
// newest record out of the index (an append) or under its old key: put it right on opening,
// so that the row is neither lost from date order nor shown in the wrong place.
// A last record of NUL bytes is a table damaged past some point, whose rows are none: opening it
// for writing is refused, before any index is built or written over them (durability rule U5).
void TableImpl::healLastRecord() {
    const std::uint32_t last = dbf_.recordCount();
    if (last == 0) return;
    Record record = dbf_.readRecord(last);
    requireRealRecord(path(), last, record.bytes());
    indexIfMissing(last, record);
}

// A record whose keys the index lacks gets them; one whose keys cannot be made (a value that is
// none) is left alone, so that the row still shows and can be typed over.
void TableImpl::indexIfMissing(std::uint32_t recno) {
    indexIfMissing(recno, dbf_.readRecord(recno));
}

void TableImpl::indexIfMissing(std::uint32_t recno, const Record& record) {
    if (!index_->canKey(record.bytes()) || index_->holdsRecord(recno, record.bytes())) return;
    auto write = index_->beginWrite();
    // The record as the table holds it now, under the index lock, under which another user's
    // edit writes it: what was read before may have been moved to another day since.
    const Record now(dbf_.layout(), dbf_.slotBytes(recno), recno);
    if (now.bytes().size() != record.bytes().size() || !index_->canKey(now.bytes())) return;
    write->change(recno, now.bytes(), now.bytes());
    write->commit();
}

// After a write the disk did not let be undone: what is on disk now is read again, the table's
// count and the index's pages, before the missing keys are put in.
void TableImpl::indexStoredRecord(std::uint32_t recno) {
    requireWritable();
    dbf_.refreshHeader();
    index_->file().reload();
    if (recno == 0 || recno > dbf_.recordCount())
        throw EngineError(Fault::RecordNotFound, {.file = path(), .record = recno});
    indexIfMissing(recno);
}

std::vector<std::string> TableImpl::tagNames() const {
    return index_ ? index_->tagNames() : std::vector<std::string>{};
}

std::unique_ptr<TagCursor> TableImpl::cursor(std::string_view tag) {
    if (!index_ && !unnamedIndex_.empty())
        throw EngineError(Fault::IndexNotNamed, {.file = unnamedIndex_});
    if (!index_)
        throw EngineError(Fault::TableHasNoIndexForTag, {.file = path(), .tag = std::string(tag)});
    const IndexedTag* t = index_->tag(tag);
    if (t == nullptr)
        throw EngineError(Fault::TagNotFound, {.file = index_->path(), .tag = std::string(tag)});
    // An entry naming a record the table lacks is an index error: the index is what is damaged,
    // not the row that a read would miss.
    return std::make_unique<MdxCursor>(*index_, t->name, [this](bool refresh) {
        if (refresh) dbf_.refreshHeader();  // others' new rows
        return dbf_.recordCount();
    });
}

void TableImpl::requireWritable() const {
    if (const auto& why = dbf_.writeRefusal()) throw *why;
    if (!index_ && !unnamedIndex_.empty())
        throw EngineError(Fault::IndexNotNamed, {.file = unnamedIndex_});
    if (!index_) throw EngineError(Fault::TableHasNoIndex, {.file = path()});
    index_->requireWritable();
}

namespace {
// Record recno's lock for the length of one write, unless the caller holds it already.
class RecordLockHold {
public:
    RecordLockHold(DbfFile& dbf, std::uint32_t recno)
        : dbf_(dbf), recno_(recno), taken_(!dbf.holdsRecordLock(recno)) {
        if (taken_) dbf_.lockRecord(recno_);
    }
    RecordLockHold(const RecordLockHold&) = delete;
    RecordLockHold& operator=(const RecordLockHold&) = delete;
    ~RecordLockHold() {
        if (taken_) try {
                dbf_.unlockRecord(recno_);
            } catch (...) {
            }
    }

private:
    DbfFile& dbf_;
    std::uint32_t recno_;
    bool taken_;
};
}  // namespace

void TableImpl::update(std::uint32_t recno, const Record& record) {
    requireWritable();
    RecordLockHold hold(dbf_, recno);
    dbf_.requireStillAtPath();  // U4, before anything is written: a refusal needs no undo
    Record before = dbf_.readRecord(recno);
    auto write = index_->beginWrite();
    write->change(recno, before.bytes(), record.bytes());
    write->prepare();  // every node read and checked, nothing written yet (durability rule U5)
    // Every step is inside the undo (durability rule U1); the index's part only once it began.
    bool indexBegun = false;
    try {
        dbf_.writeRecord(recno, record, /*pathChecked=*/true);
        indexBegun = true;
        write->commit();
    } catch (...) {
        if (settleFailedUpdate(recno, before, record, indexBegun)) return;
        throw;
    }
}

namespace {
// The facts of a write that failed and could not be wholly taken back: the failure as the cause.
ErrorFacts causedBy(const std::string& file, std::exception_ptr failure, std::uint32_t recno) {
    ErrorFacts facts{.file = file, .record = recno};
    try {
        std::rethrow_exception(failure);
    } catch (const EngineError& e) {
        facts.cause = std::make_shared<EngineError>(e);
    } catch (const std::exception& e) {
        facts.detail = e.what();
    } catch (...) {
    }
    return facts;
}

// Whether an index write failed in a way that may have left a block of the tree half written.
bool leftTorn(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const EngineError& e) {
        return e.fault() == Fault::IndexLeftTorn;
    } catch (...) {
    }
    return false;
}
}  // namespace

// After a failed edit the row goes back to what it was, unless the index already holds its new
// keys (its write got as far as the root) and they can be made to stay: then the edit stands
// and true is returned. When even the old row cannot be put back, the edit is in the table but
// not in the index, and the error says so; saving the row again puts the index right.
// The record's write itself may have failed (indexBegun false): then the index is as it was.
// When the disk refuses the old row too, what the table holds now decides: the old row (nothing
// was stored), the new one (stored without its index entry), or a record the disk cut short,
// which is said, so that the row, still in edit, is saved again whole (durability rule U3).
bool TableImpl::settleFailedUpdate(std::uint32_t recno, const Record& before, const Record& after,
                                   bool indexBegun) {
    const std::exception_ptr failure = std::current_exception();
    if (indexBegun && !leftTorn(failure)) {
        try {
            index_->file().reload();  // the failed write may have grown the file
            if (index_->holdsRecord(recno, after.bytes()) &&
                !index_->holdsRecord(recno, before.bytes())) {
                try {
                    index_->file().file().sync();
                    return true;
                } catch (...) {
                    // Not sure to stay: the old keys are what the disk holds for certain.
                }
            }
        } catch (...) {
        }
    }
    try {
        dbf_.writeRecord(recno, before);
        return false;
    } catch (...) {
    }
    // The disk refused the old row: what the record holds now decides. The old row: nothing of
    // the edit is in the table, and saving the row again puts right whatever the index holds.
    std::optional<std::vector<std::uint8_t>> now;
    try {
        const auto bytes = dbf_.readRecordBytes(recno);
        now.emplace(bytes.begin(), bytes.end());
    } catch (...) {
    }
    const auto same = [&](const Record& r) {
        return now && std::equal(now->begin(), now->end(), r.bytes().begin(), r.bytes().end());
    };
    if (same(before)) return false;
    if (now && !same(after))
        throw EngineError(Fault::EditLeftTorn, causedBy(path(), failure, recno));
    throw StoredWithoutIndexError(Fault::EditNotIndexed, causedBy(index_->path(), failure, recno));
}

std::uint32_t TableImpl::append(const Record& record) {
    requireWritable();
    // The index lock before the last record is read: another user's edit of that record writes
    // it under the index lock, and the keys put right below are made from it.
    std::unique_ptr<IndexWrite> write;
    DbfAppend append = dbf_.beginAppend([&] { write = index_->beginWrite(); });
    std::uint32_t recno = append.nextRecno();
    if (recno > 1) {
        // Keys a writer that died after counting its record never wrote; nothing when present.
        Record previous = append.lastRecord();
        requireRealRecord(path(), recno - 1, previous.bytes());
        if (index_->canKey(previous.bytes()))
            write->change(recno - 1, previous.bytes(), previous.bytes());
    }
    requireUnlistedSlot(append, record);
    write->add(recno, record.bytes());
    write->prepare();  // every node read and checked, nothing written yet (durability rule U5)
    // Every step is inside the undo (durability rule U1): the record's write and sync, the
    // count's, and the index's, which alone can leave the row in the index.
    bool indexBegun = false;
    try {
        append.write(record);
        append.commit();
        indexBegun = true;
        write->commit();
    } catch (...) {
        settleFailedAppend(append, recno, record, indexBegun);
    }
    return recno;
}

// The slot an append fills lies past the table's count, so no index entry may lead to it. One
// that does (a count lowered under the index's records) would be taken for the new row, and the
// record the slot holds now (a row the index knows) would be overwritten: refuse before writing.
void TableImpl::requireUnlistedSlot(DbfAppend& append, const Record& record) {
    const std::uint32_t recno = append.nextRecno();
    const std::vector<std::uint8_t> left = append.slotBytes();
    const bool listed = index_->holdsAnyOf(recno, record.bytes()) ||
                        (left.size() == record.bytes().size() && index_->canKey(left) &&
                         index_->holdsAnyOf(recno, left));
    if (listed)
        throw EngineError(Fault::IndexListsUnstoredRecord,
                          {.file = index_->path(), .record = recno});
}

// The row is counted in the table and its index write failed: the table goes back to what it
// was and the error stands, so that posting the row again stores it once. When the index got
// far enough to hold the row (its new root is on disk) the table must keep the row, or the index
// would lead past the table's end: if every tag holds it and the index syncs, the append stands;
// otherwise, and when the table cannot be put back, the error says that the row is stored but not
// in the index, which the next opening or append puts right.
// A failure before the index write began (the record's write or sync, the count's) left the
// index as it was, and the table is simply put back (durability rule U2). An index the failed write
// may have left half old, half new (IndexLeftTorn) decides nothing: the table is put back if it can
// be, and the error says to build the index again.
void TableImpl::settleFailedAppend(DbfAppend& append, std::uint32_t recno, const Record& record,
                                   bool indexBegun) {
    const std::exception_ptr failure = std::current_exception();
    bool inIndex = indexBegun;  // when the index cannot be read, the safe guess
    if (indexBegun && !leftTorn(failure)) {
        bool holds = false;
        try {
            index_->file().reload();
            holds = index_->holdsRecord(recno, record.bytes());
            if (holds) {
                index_->file().file().sync();
                return;
            }
            inIndex = index_->holdsAnyOf(recno, record.bytes());
        } catch (...) {
        }
        // Every tag holds the key (a write after the key's own failed, a later tag's or a
        // header's), but the disk would not say it is there for good: the row is stored and every
        // reader finds it, and the error says no more than that.
        if (holds)
            throw StoredWithoutIndexError(Fault::AppendIndexUnsynced,
                                          causedBy(index_->path(), failure, recno));
    }
    if (leftTorn(failure)) inIndex = false;  // whatever it holds is rebuilt from the table
    if (!inIndex && append.rollback()) std::rethrow_exception(failure);
    throw StoredWithoutIndexError(Fault::AppendNotIndexed,
                                  causedBy(index_->path(), failure, recno));
}

// A delete is one byte in place (durability rule D4); a write or sync of it that fails puts the
// old mark back (U1), so that the row is either deleted and the delete returns, or it is not.
void TableImpl::markDeleted(std::uint32_t recno) {
    requireWritable();
    RecordLockHold hold(dbf_, recno);
    const std::uint8_t mark = dbf_.readRecordBytes(recno)[0];
    try {
        dbf_.markDeleted(recno);
    } catch (...) {
        try {
            dbf_.writeMark(recno, mark);
        } catch (...) {
        }
        throw;
    }
}

std::vector<bool> TableImpl::deletedMarks() {
    constexpr std::size_t kBlockBytes = 1 << 20;
    const std::uint32_t count = dbf_.recordCount();
    const std::uint32_t perBlock = static_cast<std::uint32_t>(
        std::max<std::size_t>(1, kBlockBytes / dbf_.header().recordLength));
    std::vector<bool> marks(count, false);
    for (std::uint32_t first = 1; first <= count; first += perBlock) {
        RecordBlock block = dbf_.readRecords(first, perBlock);
        for (std::uint32_t i = 0; i < block.size(); ++i) marks[first - 1 + i] = block.deleted(i);
    }
    return marks;
}

}  // namespace tavrin::engine
