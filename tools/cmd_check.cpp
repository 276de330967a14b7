// tavrin-tool check MAPPE: reads the feeding log and its production index through and says what
// it found, the verdict first: "ok: N poster, M slettet, T tagger" and status 0, or "feil: K feil
// i loggen" followed by the first 20 faults, one a line, and how many more there are, status 1.
// Notes (what is sound but worth knowing) follow as lines "merk: ..."; they do not fail the check.
// MAPPE may also be a .dbf file, so that a backup can be checked where it lies.
#include <algorithm>
#include <cstdio>

#include "engine/maintenance.h"
#include "log/log_error_text.h"
#include "tools/commands.h"
#include "tools/feeding_log_file.h"

namespace tavrin::tools {

namespace {
constexpr std::size_t kFaultsShown = 20;
}

int runCheck(const CommandLine& line) {
    engine::FileSystem& fs = engine::realFileSystem();
    const std::string path = findFeedingLog(fs, line.argument(0), true);
    engine::CheckReport report = engine::checkTable(fs, path, log::toolCures());
    const std::size_t faults = report.faultCount();
    if (faults == 0) {
        std::printf("ok: %s, %u slettet, %s\n", counted(report.rows, "post", "poster").c_str(),
                    report.deleted, counted(report.tags, "tagg", "tagger").c_str());
    } else {
        std::printf("feil: %zu feil i loggen\n", faults);
        const std::size_t shown = std::min(kFaultsShown, report.faults.size());
        for (std::size_t i = 0; i < shown; ++i) std::printf("%s\n", report.faults[i].c_str());
        if (faults > shown) std::printf("... og %zu feil til\n", faults - shown);
    }
    for (const auto& note : report.notes) std::printf("merk: %s\n", note.c_str());
    return faults == 0 ? 0 : 1;
}

}  // namespace tavrin::tools
