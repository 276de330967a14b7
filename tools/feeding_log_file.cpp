#include "tools/feeding_log_file.h"

#include <filesystem>

#include "engine/error.h"
#include "tools/commands.h"

namespace tavrin::tools {

std::vector<engine::FieldInfo> feedingLogFields() {
    return {{"DATO", 'D', 8, 0},    {"KARNR", 'C', 4, 0},     {"FORMENGDE", 'N', 10, 2},
            {"FORTYPE", 'C', 8, 0}, {"UT_ANTALL", 'N', 8, 0}, {"UT_VEKT", 'N', 10, 2},
            {"NR", 'N', 10, 0}};
}

const std::string& directoryArgument(const std::vector<std::string>& args) {
    if (args.size() != 1 || (args[0].size() > 1 && args[0][0] == '-'))
        throw UsageError{args.empty() ? "mappen mangler" : "bare én mappe, takk"};
    return args[0];
}

std::string findFeedingLog(engine::FileSystem& fs, const std::string& dir) {
    if (auto path = fs.findIgnoringCase(dir, kFeedingLogFile)) return *path;
    throw engine::EngineError(engine::ErrorKind::NotFound,
                              (std::filesystem::path(dir) / kFeedingLogFile).string(),
                              "Filen finnes ikke.");
}

}  // namespace tavrin::tools
