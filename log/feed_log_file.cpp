#include "log/feed_log_file.h"

#include "engine/fs/path.h"
#include "log/feed_log.h"

namespace tavrin::log {

std::string createFeedLogFile(engine::FileSystem& fs, const std::string& directory,
                              const std::function<void(engine::NewRows&)>& fill) {
    const std::string dir = directory.empty() ? "." : directory;
    if (!fs.isDirectory(dir)) fs.createDirectories(dir);
    const std::string path = engine::joinPath(dir, kTableName);
    engine::createTable(fs, path, feedLogColumns(), {{kIndexName, kIndexName}}, fill);
    return path;
}

}  // namespace tavrin::log
