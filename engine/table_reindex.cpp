#include "engine/error.h"
#include "engine/maintenance.h"
#include "engine/table_impl.h"

namespace tavrin::engine {

RebuildReport reindexTable(FileSystem& fs, const std::string& dbfPath) {
    DbfFile dbf(fs, dbfPath);
    if (const auto& why = dbf.writeRefusal()) throw *why;
    RangeLock alone = lockTableAlone(dbf);
    if (!alone.held()) throw EngineError(Fault::TableInUse, {.file = dbfPath});
    bool exists = false;
    const std::string mdxPath = productionIndexPath(fs, dbfPath, &exists);
    if (!exists) throw EngineError(Fault::NoIndexToRebuild, {.file = mdxPath});
    return rebuildProductionIndex(fs, dbf, mdxPath);
}

}  // namespace tavrin::engine
