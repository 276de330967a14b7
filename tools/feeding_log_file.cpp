#include "tools/feeding_log_file.h"

#include <filesystem>

#include "engine/error.h"
#include "log/feed_log.h"

namespace tavrin::tools {

std::string findFeedingLog(engine::FileSystem& fs, const std::string& dir) {
    if (auto path = fs.findIgnoringCase(dir, log::kTableName)) return *path;
    throw engine::EngineError(engine::ErrorKind::NotFound,
                              (std::filesystem::path(dir) / log::kTableName).string(),
                              "Filen finnes ikke.");
}

}  // namespace tavrin::tools
