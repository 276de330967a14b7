#include "tools/feeding_log_file.h"

#include <filesystem>

#include "engine/error.h"
#include "log/feed_log.h"
#include "tools/commands.h"

namespace tavrin::tools {

const std::string& directoryArgument(const std::vector<std::string>& args) {
    if (args.size() != 1 || (args[0].size() > 1 && args[0][0] == '-'))
        throw UsageError{args.empty() ? "mappen mangler" : "bare én mappe, takk"};
    return args[0];
}

std::string findFeedingLog(engine::FileSystem& fs, const std::string& dir) {
    if (auto path = fs.findIgnoringCase(dir, log::kTableName)) return *path;
    throw engine::EngineError(engine::ErrorKind::NotFound,
                              (std::filesystem::path(dir) / log::kTableName).string(),
                              "Filen finnes ikke.");
}

}  // namespace tavrin::tools
