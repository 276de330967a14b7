#include "engine/error.h"
#include "engine/maintenance.h"
#include "engine/mdx/mdx_file.h"
#include "engine/table_impl.h"

namespace tavrin::engine {

RebuildReport reindexTable(FileSystem& fs, const std::string& dbfPath,
                           const std::vector<TagSpec>& newTags) {
    DbfFile dbf(fs, dbfPath);
    if (const auto& why = dbf.writeRefusal()) throw *why;
    RangeLock alone = lockTableAlone(dbf);
    if (!alone.held()) throw EngineError(Fault::TableInUse, {.file = dbfPath});
    if (const std::uint32_t last = dbf.recordCount())
        requireRealRecord(dbfPath, last, dbf.readRecordBytes(last));
    bool exists = false;
    const std::string mdxPath = productionIndexPath(fs, dbfPath, &exists);
    // A name in the folder that leads to no file is a symbolic link gone wrong: a new index in its
    // place would replace the link the farm set up.
    if (exists && !fs.exists(mdxPath))
        throw EngineError(Fault::IndexLinkDangling, {.file = mdxPath});
    bool readable = exists;
    if (exists && !newTags.empty()) {
        try {
            MdxFile probe(fs, mdxPath, false);
        } catch (const EngineError&) {
            readable = false;  // empty or cut short: not even its tags can be read
        }
    }
    if (readable) return rebuildProductionIndex(fs, dbf, mdxPath);
    if (newTags.empty()) throw EngineError(Fault::NoIndexToRebuild, {.file = mdxPath});
    if (dbf.header().productionIndex == 0)
        throw EngineError(Fault::NoIndexToRebuild, {.file = mdxPath});
    return makeNewProductionIndex(fs, dbf, mdxPath, newTags);
}

}  // namespace tavrin::engine
