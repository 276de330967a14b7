// tavrin-tool reindex DIR: builds every tag of the feeding log's production index again from the
// table, keeping the tags' definitions; refuses while another program has the log open. Prints
// "ok: N rows, tags T1 T2 ..." and status 0.
#include <cstdio>

#include "engine/maintenance.h"
#include "tools/commands.h"
#include "tools/feeding_log_file.h"

namespace tavrin::tools {

int runReindex(const CommandLine& line) {
    engine::FileSystem& fs = engine::realFileSystem();
    const std::string path = findFeedingLog(fs, line.argument(0));
    engine::RebuildReport report = engine::reindexTable(fs, path);
    std::string tags;
    for (const auto& t : report.tags) tags += " " + t;
    std::printf("ok: %u rows, tags%s\n", report.rows, tags.c_str());
    return 0;
}

}  // namespace tavrin::tools
