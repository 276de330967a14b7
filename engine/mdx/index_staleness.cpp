#include "engine/mdx/index_staleness.h"

#include "engine/error.h"
#include "engine/mdx/mdx_format.h"

namespace tavrin::engine {

std::optional<std::string> staleIndexReason(DbfFile& dbf, MdxIndex& index) {
    File& file = index.file().file();
    if (!lockWithRetry(file, mdx::kLockOffset, 1, LockKind::Shared, LockRetry{}))
        throw EngineError(ErrorKind::Locked, index.path(), "Indeksen er låst av en annen bruker.");
    struct Unlock {
        File& file;
        ~Unlock() {
            try {
                file.unlock(mdx::kLockOffset, 1);
            } catch (...) {
            }
        }
    } unlock{file};

    index.file().reload();
    dbf.refreshHeader();
    const std::uint32_t count = dbf.recordCount();
    for (std::uint32_t recno = count; recno >= 1 && recno + kRecordsCheckedForKeys > count;
         --recno) {
        Record record = dbf.readRecord(recno);
        if (!index.holdsRecord(recno, record.bytes()))
            return "Indeksen dekker ikke tabellen: post " + std::to_string(recno) + " av " +
                   std::to_string(count) + " mangler i den.";
    }
    return std::nullopt;
}

}  // namespace tavrin::engine
