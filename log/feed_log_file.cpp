#include "log/feed_log_file.h"

#include "engine/error.h"
#include "engine/fs/path.h"
#include "engine/mdx/mdx_create.h"
#include "log/feed_log.h"

namespace tavrin::log {

std::string createFeedLogFile(engine::FileSystem& fs, const std::string& directory,
                              const std::function<void(engine::DbfFile&)>& fill) {
    const std::string dir = directory.empty() ? "." : directory;
    if (!fs.isDirectory(dir)) fs.createDirectories(dir);
    if (auto existing = fs.findIgnoringCase(dir, kTableName))
        throw engine::EngineError(engine::Fault::TableExists, {.file = *existing});
    if (auto existing = fs.findIgnoringCase(dir, kIndexFileName))
        throw engine::EngineError(engine::Fault::IndexExists, {.file = *existing});
    const std::string path = engine::joinPath(dir, kTableName);
    const std::string mdxPath = engine::joinPath(dir, kIndexFileName);

    engine::DbfCreateOptions options;
    options.productionIndex = true;
    options.taggedFields = {kIndexName};
    engine::DbfFile::create(fs, path, feedLogColumns(), options);
    try {
        if (fill) {
            engine::DbfFile dbf(fs, path);
            fill(dbf);
        }
        engine::createProductionIndex(fs, path, {{kIndexName, kIndexName}});
    } catch (...) {
        // Made here and not finished: leave no half-made log behind.
        if (fs.exists(mdxPath)) fs.remove(mdxPath);
        fs.remove(path);
        throw;
    }
    return path;
}

}  // namespace tavrin::log
