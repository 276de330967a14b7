// tavrin-tool reindex MAPPE: builds every tag of the feeding log's production index again from
// the table, keeping the tags' definitions; refuses while another program has the log open.
// Prints "ok: N poster, tagger T1 T2 ..." (or "tagg T1") and status 0. A log whose for.mdx is
// missing, empty or cut short gets a new one with the tag DATO on DATO, as `create` makes it, and
// is told so.
#include <cstdio>

#include "engine/maintenance.h"
#include "log/feed_log.h"
#include "tools/commands.h"
#include "tools/feeding_log_file.h"

namespace tavrin::tools {

int runReindex(const CommandLine& line) {
    engine::FileSystem& fs = engine::realFileSystem();
    const std::string path = findFeedingLog(fs, line.argument(0));
    // The feeding log's own index, as `create` makes it, for a log whose for.mdx is gone.
    engine::RebuildReport report;
    try {
        report = engine::reindexTable(fs, path, {{log::kIndexName, log::kIndexName}});
    } catch (const engine::EngineError& e) {
        throwWithCure(e);
    }
    std::string tags = report.tags.size() == 1 ? "tagg" : "tagger";
    for (const auto& t : report.tags) tags += " " + t;
    if (report.madeNew)
        std::printf("for.mdx manglet eller kunne ikke leses; en ny indeks er laget.\n");
    std::printf("ok: %s, %s\n", counted(report.rows, "post", "poster").c_str(), tags.c_str());
    return 0;
}

}  // namespace tavrin::tools
