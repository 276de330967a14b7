#include "tools/feeding_log_file.h"

#include "engine/error.h"
#include "engine/fs/path.h"
#include "log/feed_log.h"

namespace tavrin::tools {

std::string findFeedingLog(engine::FileSystem& fs, const std::string& dir) {
    if (auto path = fs.findIgnoringCase(dir, log::kTableName)) return *path;
    throw engine::EngineError(engine::ErrorKind::NotFound, engine::joinPath(dir, log::kTableName),
                              "Filen finnes ikke.");
}

}  // namespace tavrin::tools
