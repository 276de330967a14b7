// tavrin-tool backup DIR DEST: copies the feeding log and its index, as one state taken under the
// table's lock, into DEST as for-YYYYMMDD-HHMMSS.dbf and .mdx (local date and time), so that a
// farm can keep dated copies. Prints the two paths of the copies and status 0.
#include <cstdio>
#include <ctime>

#include "engine/date.h"
#include "engine/maintenance.h"
#include "tools/commands.h"
#include "tools/feeding_log_file.h"

namespace tavrin::tools {

namespace {
std::string localStamp() {
    const std::tm local = engine::localTime(std::time(nullptr));
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}
}  // namespace

int runBackup(const CommandLine& line) {
    engine::FileSystem& fs = engine::realFileSystem();
    const std::string path = findFeedingLog(fs, line.argument(0));
    engine::BackupFiles files = engine::backupTable(fs, path, line.argument(1), localStamp());
    std::printf("%s\n", files.table.c_str());
    if (!files.index.empty()) std::printf("%s\n", files.index.c_str());
    return 0;
}

}  // namespace tavrin::tools
