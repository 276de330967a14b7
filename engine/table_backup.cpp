#include <memory>
#include <vector>

#include "engine/dbf/dbf_format.h"
#include "engine/error.h"
#include "engine/fs/lock.h"
#include "engine/fs/path.h"
#include "engine/fs/replace_file.h"
#include "engine/maintenance.h"
#include "engine/mdx/mdx_format.h"
#include "engine/table_impl.h"

namespace tavrin::engine {

namespace {

// Copies all of from into a new file at `to`, by way of a temporary name.
void copyFile(FileSystem& fs, File& from, const std::string& to) {
    if (fs.exists(to)) throw EngineError(Fault::BackupExists, {.file = to});
    replaceFile(fs, to, [&](File& out) {
        std::vector<std::uint8_t> buffer(1 << 20);
        const std::uint64_t size = from.size();
        for (std::uint64_t at = 0; at < size;) {
            std::size_t n = from.readAt(at, buffer);
            if (n == 0) throw EngineError(Fault::FileShrank, {.file = from.path()});
            out.writeAt(at, std::span<const std::uint8_t>(buffer.data(), n));
            at += n;
        }
    });
}

}  // namespace

BackupFiles backupTable(FileSystem& fs, const std::string& dbfPath, const std::string& destination,
                        const std::string& stamp, const LockRetry& retry) {
    // Reading is all a copy needs, so a log on read-only files or media is copied too.
    auto table = fs.open(dbfPath, OpenMode::ReadOnly);
    bool hasIndex = false;
    const std::string mdxPath = productionIndexPath(fs, dbfPath, &hasIndex);
    std::unique_ptr<File> index;
    if (hasIndex) index = fs.open(mdxPath, OpenMode::ReadOnly);

    // Durability rule D14: no row and no key changes until the copies are made. A shared lock
    // over every byte a writer locks keeps every writer out as well as an exclusive one would,
    // and is what a handle opened for reading may take.
    const RangeLock rows = RangeLock::acquire(*table, dbf::kTableLock, LockKind::Shared, retry,
                                              Fault::BackupRowInEdit);
    RangeLock indexLock;
    if (index)
        indexLock = RangeLock::acquire(*index, mdx::kIndexLock, LockKind::Shared, retry,
                                       Fault::IndexLocked);

    fs.createDirectories(destination);
    // A name no copy has yet: a second backup within the same second gets "-2", and so on.
    const std::string stem = fileStem(dbfPath) + "-" + stamp;
    BackupFiles files;
    for (int n = 1;; ++n) {
        const std::string base = n == 1 ? stem : stem + "-" + std::to_string(n);
        files.table = joinPath(destination, base + ".dbf");
        files.index = index ? joinPath(destination, base + ".mdx") : std::string();
        if (!fs.exists(files.table) && (files.index.empty() || !fs.exists(files.index))) break;
        if (n == 1000) throw EngineError(Fault::BackupExists, {.file = files.table});
    }
    // The index first: a backup cut off between the two leaves an index without its table,
    // which nothing opens, never a table whose index is missing.
    if (index) copyFile(fs, *index, files.index);
    copyFile(fs, *table, files.table);
    return files;
}

}  // namespace tavrin::engine
