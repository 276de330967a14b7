#include "log/feed_log_file.h"

#include <filesystem>

#include "engine/dbf_file.h"
#include "engine/mdx_create.h"
#include "log/feed_log.h"

namespace tavrin::log {

std::vector<engine::FieldInfo> FeedLogColumns() {
    return {{"DATO", 'D', 8, 0},    {"KARNR", 'C', 4, 0},     {"FORMENGDE", 'N', 10, 2},
            {"FORTYPE", 'C', 8, 0}, {"UT_ANTALL", 'N', 8, 0}, {"UT_VEKT", 'N', 10, 2},
            {"NR", 'N', 10, 0}};
}

std::string CreateFeedLogFile(engine::FileSystem& fs, const std::string& directory) {
    std::string path =
        (std::filesystem::path(directory.empty() ? "." : directory) / kTableName).string();
    engine::DbfCreateOptions options;
    options.productionIndex = true;
    options.taggedFields = {kIndexName};
    engine::DbfFile::create(fs, path, FeedLogColumns(), options);
    engine::createProductionIndex(fs, path, {{kIndexName, kIndexName}});
    return path;
}

}  // namespace tavrin::log
