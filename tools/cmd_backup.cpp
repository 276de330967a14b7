// tavrin-tool backup MAPPE MÅL: copies the feeding log and its index, as one state taken under the
// table's lock, into MÅL as for-YYYYMMDD-HHMMSS.dbf and .mdx (local date and time), so that a
// farm can keep dated copies. MÅL is a folder that is there or a new one in a folder that is (a
// mistyped path makes no tree of folders). Prints the two paths of the copies and status 0.
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "engine/date.h"
#include "engine/fs/path.h"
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
    const std::string& destination = line.argument(1);
    const bool made = prepareBackupFolder(destination);
    engine::BackupFiles files;
    try {
        files = engine::backupTable(fs, path, destination, localStamp());
    } catch (...) {
        std::error_code ignored;
        if (made) std::filesystem::remove(engine::toPath(destination), ignored);  // if still empty
        try {
            throw;
        } catch (const engine::EngineError& e) {
            throwWithCure(e);
        }
    }
    std::printf("%s\n", shownPath(files.table).c_str());
    if (!files.index.empty()) std::printf("%s\n", shownPath(files.index).c_str());
    return 0;
}

}  // namespace tavrin::tools
