// Files renamed away and replaced while the log is open, on the real file system: what the open
// table would write goes into files no one looks at any more, so every write is refused with
// what to do, and the files now under the names are left byte for byte as they were (durability
// rule U4).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/error.h"
#include "reliability/log_files.h"

namespace tavrin::reliability {
namespace {

namespace fsys = std::filesystem;

#ifdef _WIN32
// On Windows a file the table has open cannot be renamed away (its handles do not share
// deletion), so no other program can put another file under its name; the name and the handle
// tell the same file.
TEST(ReplacedFiles, FilesTheTableHasOpenCannotBeRenamedAway) {
    TempDirectory dir("tavrin-replaced");
    engine::FileSystem& fs = engine::realFileSystem();
    const std::string dbf = createLogWithRows(fs, dir.string(), 5);
    const std::string mdx = dir.file("for.mdx");
    auto table = engine::Table::open(fs, dbf);
    for (const std::string& path : {dbf, mdx}) {
        std::error_code refused;
        fsys::rename(path, path + ".old", refused);
        EXPECT_TRUE(refused) << path;
        EXPECT_FALSE(fsys::exists(path + ".old")) << path;
        auto file = fs.open(path, engine::OpenMode::ReadOnly);
        ASSERT_TRUE(file->identity()) << path;
        EXPECT_EQ(file->identity(), fs.identity(path)) << path;
    }
    EXPECT_NE(fs.identity(dbf), fs.identity(mdx));
    table->append(feedingRow(*table, 6, {2024, 1, 1}));
    EXPECT_EQ(engine::checkTable(fs, dbf).rows, 6u);
}
#else
std::vector<char> bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Replaced {
    const char* name;
    bool table;
    bool index;
};

TEST(ReplacedFiles, WritesIntoFilesRenamedAwayAreRefusedAndTheNewFilesUntouched) {
    for (const Replaced& c :
         {Replaced{"table and index", true, true}, Replaced{"table only", true, false},
          Replaced{"index only", false, true}}) {
        SCOPED_TRACE(c.name);
        TempDirectory dir("tavrin-replaced");
        engine::FileSystem& fs = engine::realFileSystem();
        const std::string dbf = createLogWithRows(fs, dir.string(), 5);
        const std::string mdx = dir.file("for.mdx");
        auto table = engine::Table::open(fs, dbf);
        engine::Record edited = table->read(2);
        edited.set(*table->fieldIndex("NR"), 77.0);

        // Another program moves the files aside and puts copies in their place.
        for (const auto& [path, replace] : {std::pair{dbf, c.table}, std::pair{mdx, c.index}}) {
            if (!replace) continue;
            fsys::rename(path, path + ".old");
            fsys::copy_file(path + ".old", path);
        }
        const auto dbfBefore = bytesOf(dbf), mdxBefore = bytesOf(mdx);

        auto refused = [&](const char* what, const std::function<void()>& write) {
            SCOPED_TRACE(what);
            try {
                write();
                ADD_FAILURE() << "the write went through";
            } catch (const engine::EngineError& e) {
                EXPECT_EQ(e.fault(), engine::Fault::FileReplaced) << e.what();
            }
            EXPECT_EQ(bytesOf(dbf), dbfBefore);
            EXPECT_EQ(bytesOf(mdx), mdxBefore);
        };
        refused("append", [&] { table->append(feedingRow(*table, 6, {2024, 1, 1})); });
        refused("edit", [&] { table->update(2, edited); });
        if (c.table) refused("delete", [&] { table->markDeleted(3); });

        // Opened again, the log is the one under the names, and takes the write.
        table = engine::Table::open(fs, dbf);
        table->append(feedingRow(*table, 6, {2024, 1, 1}));
        EXPECT_EQ(engine::checkTable(fs, dbf).faults, std::vector<std::string>{});
        EXPECT_EQ(engine::checkTable(fs, dbf).rows, 6u);
    }
}
#endif

}  // namespace
}  // namespace tavrin::reliability
