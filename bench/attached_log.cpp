#include "bench/attached_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "log/record_rules.h"

namespace tavrin::bench {

AttachedLog::AttachedLog(const std::string& directory, bool grid, engine::FileSystem& fs)
    : log(fs) {
    log::attachRecordRules(log.fortable);
    forsource.SetDataSet(&log.fortable);
    if (grid) DBGrid1.setDataSource(&forsource);
    log.fortable.SetDatabaseName(QString::fromStdString(directory));
    log.fortable.Open();
    log.fortable.Last();
    if (grid) DBGrid1.rowsModel()->rowCount();  // the row map, as the grid asks for it
}

void copyLog(const std::string& from, const std::string& to) {
    namespace fs = std::filesystem;
    fs::create_directories(to);
    for (const char* name : {"for.dbf", "for.mdx"}) {
        const fs::path target = fs::path(to) / name;
        fs::copy_file(fs::path(from) / name, target, fs::copy_options::overwrite_existing);
        // On disk before any timing starts, so that the first synced write does not pay for
        // the whole copy.
        const int fd = ::open(target.c_str(), O_RDONLY);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
}

}  // namespace tavrin::bench
