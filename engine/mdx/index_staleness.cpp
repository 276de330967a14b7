#include "engine/mdx/index_staleness.h"

#include "engine/error.h"
#include "engine/mdx/mdx_format.h"

namespace tavrin::engine {

namespace {

// The first of the newest records of the table as dbf knows it that lacks its keys in index.
std::optional<ErrorFacts> firstWithoutKeys(DbfFile& dbf, MdxIndex& index) {
    const std::uint32_t count = dbf.recordCount();
    for (std::uint32_t recno = count; recno >= 1 && recno + kRecordsCheckedForKeys > count;
         --recno) {
        Record record = dbf.readRecord(recno);
        // A row whose key cannot be made (a date that is none) is for check and the grid to show.
        if (index.canKey(record.bytes()) && !index.holdsRecord(recno, record.bytes()))
            return ErrorFacts{.file = index.path(), .record = recno, .value = count};
    }
    return std::nullopt;
}

}  // namespace

std::optional<ErrorFacts> staleIndexReason(DbfFile& dbf, MdxIndex& index) {
    // First from what was read a moment ago, without the lock: another user's write under way
    // can make keys look missing (the record is on disk, its keys not yet), never present, so
    // keys found are found for sure. Anything else, a read error too, is looked at again under
    // the lock.
    try {
        if (!firstWithoutKeys(dbf, index)) return std::nullopt;
    } catch (const EngineError&) {
    }
    const RangeLock lock =
        RangeLock::acquire(index.file().file(), mdx::kIndexLock, LockKind::Shared, kIndexLockRetry,
                           Fault::IndexLocked);
    const MdxFile::KeptBlocks kept(index.file());
    index.file().reload();
    dbf.refreshHeader();
    return firstWithoutKeys(dbf, index);
}

}  // namespace tavrin::engine
