// tavrin-tool check DIR: reads the feeding log and its production index through and says what it
// found: "ok: N rows, M deleted, T tags" and status 0, or one line per fault and status 1.
#include <cstdio>

#include "engine/maintenance.h"
#include "tools/commands.h"
#include "tools/feeding_log_file.h"

namespace tavrin::tools {

int runCheck(const CommandLine& line) {
    engine::FileSystem& fs = engine::realFileSystem();
    const std::string path = findFeedingLog(fs, line.argument(0));
    engine::CheckReport report = engine::checkTable(fs, path);
    if (report.faults.empty()) {
        std::printf("ok: %u rows, %u deleted, %zu tags\n", report.rows, report.deleted,
                    report.tags);
        return 0;
    }
    for (const auto& fault : report.faults) std::printf("%s\n", fault.c_str());
    return 1;
}

}  // namespace tavrin::tools
