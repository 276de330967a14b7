// The operating system's file system, POSIX or Windows, on real files in a temporary folder:
// locks at the offsets dBASE programs use, which two handles of one file see as two users;
// folders named with æ, ø and å; replacing a file another handle has open.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "engine/dbf/dbf_format.h"
#include "engine/error.h"
#include "engine/fs/file.h"
#include "engine/fs/lock.h"
#include "engine/fs/path.h"

namespace tavrin::engine {
namespace {

std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

// A new folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        std::random_device random;
        path_ = fromPath(std::filesystem::temp_directory_path() /
                         ("tavrin-fs-" + std::to_string(random())));
        realFileSystem().createDirectories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(toPath(path_), ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

class RealFileSystem : public ::testing::Test {
protected:
    std::string file(const std::string& name, std::string_view content = "") {
        const std::string path = joinPath(folder.path(), name);
        auto f = fs.open(path, OpenMode::CreateNew);
        f->writeAt(0, bytes(content));
        f->sync();
        return path;
    }

    FileSystem& fs = realFileSystem();
    TempFolder folder;
};

TEST_F(RealFileSystem, LocksAtTheDbaseOffsetsAreSeenByAnotherHandle) {
    const std::string path = file("for.dbf", "x");
    auto a = fs.open(path, OpenMode::ReadWrite);
    auto b = fs.open(path, OpenMode::ReadWrite);
    struct Range {
        const char* what;
        std::uint64_t offset, length;
    };
    const Range ranges[] = {
        {"record 1", dbf::recordLock(1).offset, 1},
        {"record 1 000 000", dbf::recordLock(1'000'000).offset, 1},
        {"gate", dbf::kGateLock.offset, 1},
        {"append", dbf::kAppendLock.offset, 1},
        {"open byte", dbf::kOpenLock.offset, 1},
        {"table", dbf::kTableLock.offset, dbf::kTableLock.length},
    };
    for (const auto& r : ranges) {
        SCOPED_TRACE(r.what);
        ASSERT_TRUE(a->tryLock(r.offset, r.length, LockKind::Exclusive));
        EXPECT_FALSE(b->tryLock(r.offset, r.length, LockKind::Shared));
        EXPECT_FALSE(b->tryLock(r.offset + r.length - 1, 1, LockKind::Exclusive));
        a->unlock(r.offset, r.length);
        ASSERT_TRUE(b->tryLock(r.offset, r.length, LockKind::Shared));
        EXPECT_TRUE(a->tryLock(r.offset, r.length, LockKind::Shared));  // shared beside shared
        a->unlock(r.offset, r.length);
        b->unlock(r.offset, r.length);
    }
    // The record bytes and the gate lie inside the table range, the open byte outside it.
    ASSERT_TRUE(a->tryLock(dbf::kTableLock.offset, dbf::kTableLock.length, LockKind::Exclusive));
    EXPECT_FALSE(b->tryLock(dbf::recordLock(7).offset, 1, LockKind::Exclusive));
    EXPECT_FALSE(b->tryLock(dbf::kAppendLock.offset, 1, LockKind::Exclusive));
    EXPECT_TRUE(b->tryLock(dbf::kOpenLock.offset, 1, LockKind::Exclusive));
}

TEST_F(RealFileSystem, ADowngradedLockStaysHeldShared) {
    const std::string path = file("for.dbf");
    auto a = fs.open(path, OpenMode::ReadWrite);
    auto b = fs.open(path, OpenMode::ReadWrite);
    ASSERT_TRUE(a->tryLock(dbf::kOpenLock.offset, 1, LockKind::Exclusive));
    a->downgradeLock(dbf::kOpenLock.offset, 1);
    EXPECT_FALSE(b->tryLock(dbf::kOpenLock.offset, 1, LockKind::Exclusive));
    ASSERT_TRUE(b->tryLock(dbf::kOpenLock.offset, 1, LockKind::Shared));
    b->unlock(dbf::kOpenLock.offset, 1);
    a->unlock(dbf::kOpenLock.offset, 1);  // one unlock frees it all
    EXPECT_TRUE(b->tryLock(dbf::kOpenLock.offset, 1, LockKind::Exclusive));
}

TEST_F(RealFileSystem, TwoHandlesReadAndWriteTheSameFile) {
    const std::string path = file("for.dbf", "abcdef");
    auto a = fs.open(path, OpenMode::ReadWrite);
    auto b = fs.open(path, OpenMode::ReadOnly);
    a->writeAt(8, bytes("XY"));
    a->sync();
    std::vector<std::uint8_t> out(16);
    ASSERT_EQ(b->readAt(0, out), 10u);
    EXPECT_EQ(out[6], 0);
    EXPECT_EQ(out[8], 'X');
    EXPECT_EQ(b->size(), 10u);
    a->truncate(3);
    EXPECT_EQ(b->size(), 3u);
    EXPECT_EQ(b->readAt(3, out), 0u);
    EXPECT_THROW(b->writeAt(0, bytes("z")), EngineError);
}

TEST_F(RealFileSystem, FoldersNamedWithNorwegianLetters) {
    const std::string dir = joinPath(folder.path(), "Fôr på kar æøå ÆØÅ");
    fs.createDirectories(joinPath(dir, "vår"));
    EXPECT_TRUE(fs.isDirectory(dir));
    const std::string path = joinPath(dir, "dødfisk.dbf");
    fs.open(path, OpenMode::CreateNew)->writeAt(0, bytes("ø"));
    EXPECT_TRUE(fs.exists(path));
    auto names = fs.list(dir);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"dødfisk.dbf", "vår"}));
    auto found = fs.findIgnoringCase(dir, "DøDFISK.dbf");
    ASSERT_TRUE(found.has_value());
    std::vector<std::uint8_t> out(2);
    EXPECT_EQ(fs.open(*found, OpenMode::ReadOnly)->readAt(0, out), 2u);
    EXPECT_EQ(out, bytes("ø"));
    try {
        fs.open(joinPath(dir, "ingen.dbf"), OpenMode::ReadOnly);
        ADD_FAILURE();
    } catch (const EngineError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::NotFound);
        EXPECT_EQ(std::string(e.what()), "ingen.dbf: Filen finnes ikke.");
    }
    EXPECT_EQ(fs.list(joinPath(dir, "finnes-ikke")), std::vector<std::string>{});
}

// A new file is made new, never over another (durability rule D2).
TEST_F(RealFileSystem, OpeningAFolderOrAnExistingNewFileIsRefused) {
    const std::string path = file("for.dbf");
    EXPECT_THROW(fs.open(folder.path(), OpenMode::ReadOnly), EngineError);
    EXPECT_THROW(fs.open(path, OpenMode::CreateNew), EngineError);
    try {
        fs.open(joinPath(joinPath(folder.path(), "ingen"), "for.dbf"), OpenMode::ReadWrite);
        ADD_FAILURE();
    } catch (const EngineError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::NotFound);
    }
}

// Windows replaces no file that another handle has open; POSIX does, and the open handle keeps
// the old file (durability rule D3).
TEST_F(RealFileSystem, ReplacingAFileAnotherHandleHasOpen) {
    const std::string old = file("for.mdx", "old");
    const std::string fresh = file("for.mdx.tmp", "new");
    auto holder = fs.open(old, OpenMode::ReadOnly);
    std::vector<std::uint8_t> out(3);
#ifdef _WIN32
    try {
        fs.rename(fresh, old);
        ADD_FAILURE() << "replaced";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Locked);
        EXPECT_EQ(e.fault(), Fault::FileInUse);
    }
    EXPECT_TRUE(fs.exists(fresh));
    holder.reset();
    fs.rename(fresh, old);
#else
    fs.rename(fresh, old);
    ASSERT_EQ(holder->readAt(0, out), 3u);
    EXPECT_EQ(out, bytes("old"));
#endif
    EXPECT_FALSE(fs.exists(fresh));
    ASSERT_EQ(fs.open(old, OpenMode::ReadOnly)->readAt(0, out), 3u);
    EXPECT_EQ(out, bytes("new"));
}

}  // namespace
}  // namespace tavrin::engine
