#include "engine/mdx/index_staleness.h"

#include "engine/error.h"
#include "engine/mdx/mdx_format.h"

namespace tavrin::engine {

std::optional<ErrorFacts> staleIndexReason(DbfFile& dbf, MdxIndex& index) {
    const RangeLock lock =
        RangeLock::acquire(index.file().file(), mdx::kIndexLock, LockKind::Shared, kIndexLockRetry,
                           Fault::IndexLocked);
    const MdxFile::KeptBlocks kept(index.file());

    index.file().reload();
    dbf.refreshHeader();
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

}  // namespace tavrin::engine
