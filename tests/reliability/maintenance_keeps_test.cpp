// The maintenance commands keep what they do not own: reindex gives the new for.mdx the owner,
// group and mode of the old one, and writes through a for.mdx that is a symbolic link onto the
// file it leads to, so that the link stays (durability rule D3).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "engine/maintenance.h"
#include "reliability/log_files.h"

namespace tavrin::reliability {
namespace {

namespace fsys = std::filesystem;

TEST(MaintenanceKeeps, ReindexKeepsOwnerGroupModeAndASymbolicLink) {
    TempDirectory dir("tavrin-keeps");
    engine::FileSystem& fs = engine::realFileSystem();
    const std::string dbf = createLogWithRows(fs, dir.path(), 20);
    const fsys::path link = dir.file("for.mdx");
    const fsys::path store = fsys::path(dir.path()) / "lager";
    fsys::create_directories(store);
    const fsys::path target = store / "for.mdx";
    fsys::rename(link, target);
    fsys::create_symlink(target, link);
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    const bool root = ::geteuid() == 0;
    if (root) ASSERT_EQ(::chown(target.c_str(), 1234, 4321), 0);

    const engine::RebuildReport report = engine::reindexTable(fs, dbf);
    EXPECT_EQ(report.rows, 20u);

    EXPECT_TRUE(fsys::is_symlink(link));
    EXPECT_EQ(fsys::read_symlink(link), target);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 1234u);
        EXPECT_EQ(st.st_gid, 4321u);
    }
    EXPECT_FALSE(fsys::exists(store / "for.mdx.tmp"));
    EXPECT_TRUE(engine::checkTable(fs, dbf).faults.empty());
}

// A for.mdx that is a symbolic link leading nowhere (its target moved or not mounted) is not
// replaced by a file of its own: reindex refuses, naming the link, and the link stays.
TEST(MaintenanceKeeps, ReindexRefusesASymbolicLinkThatLeadsNowhere) {
    TempDirectory dir("tavrin-keeps");
    engine::FileSystem& fs = engine::realFileSystem();
    const std::string dbf = createLogWithRows(fs, dir.path(), 5);
    const fsys::path link = dir.file("for.mdx");
    const fsys::path gone = fsys::path(dir.path()) / "lager" / "for.mdx";
    fsys::remove(link);
    fsys::create_symlink(gone, link);
    try {
        engine::reindexTable(fs, dbf, {{"DATO", "DATO"}});
        ADD_FAILURE() << "the link was replaced";
    } catch (const engine::EngineError& e) {
        EXPECT_EQ(e.fault(), engine::Fault::IndexLinkDangling) << e.what();
        EXPECT_EQ(e.file(), link.string());
    }
    EXPECT_TRUE(fsys::is_symlink(link));
    EXPECT_EQ(fsys::read_symlink(link), gone);
    EXPECT_FALSE(fsys::exists(gone));
}

}  // namespace
}  // namespace tavrin::reliability
