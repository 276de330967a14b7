#include "engine/fs/memory_file_system.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/error.h"

namespace tavrin::engine {
namespace {

std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST(MemoryFileSystem, PowerLossKeepsOnlySyncedWrites) {
    MemoryFileSystem fs;
    fs.put("d/t.dbf", bytes("abc"));
    auto f = fs.open("d/t.dbf", OpenMode::ReadWrite);
    f->writeAt(3, bytes("de"));
    f->sync();
    f->writeAt(0, bytes("X"));
    EXPECT_EQ(fs.contents("d/t.dbf"), bytes("Xbcde"));
    fs.loseUnsyncedWrites();
    EXPECT_EQ(fs.contents("d/t.dbf"), bytes("abcde"));
}

TEST(MemoryFileSystem, PowerLossCanKeepSomeUnsyncedWritesButNeverLosesSyncedOnes) {
    MemoryFileSystem fs;
    fs.put("d/t.dbf", bytes("abcd"));
    auto f = fs.open("d/t.dbf", OpenMode::ReadWrite);
    f->writeAt(3, bytes("D"));
    f->sync();
    f->writeAt(0, bytes("W"));
    f->writeAt(1, bytes("X"));
    f->writeAt(2, bytes("Y"));
    f->writeAt(4, bytes("Z"));  // grows the file, and is lost with the rest
    fs.loseSomeUnsyncedWrites(0b0101);
    EXPECT_EQ(fs.contents("d/t.dbf"), bytes("WbYD"));
    f->writeAt(1, bytes("Q"));
    fs.loseUnsyncedWrites();  // what the last power loss kept is on disk now
    EXPECT_EQ(fs.contents("d/t.dbf"), bytes("WbYD"));
}

TEST(MemoryFileSystem, FailsTheNthCall) {
    MemoryFileSystem fs;
    fs.put("t", bytes("abc"));
    auto f = fs.open("t", OpenMode::ReadWrite);
    fs.failOnCall(2);
    f->writeAt(0, bytes("x"));
    EXPECT_THROW(f->writeAt(1, bytes("y")), EngineError);
    f->writeAt(2, bytes("z"));
    EXPECT_EQ(fs.contents("t"), bytes("xbz"));
}

TEST(MemoryFileSystem, LocksConflictBetweenHandlesNotWithinOne) {
    MemoryFileSystem fs;
    fs.put("t", {});
    auto a = fs.open("t", OpenMode::ReadWrite);
    auto b = fs.open("t", OpenMode::ReadWrite);
    EXPECT_TRUE(a->tryLock(100, 10, LockKind::Exclusive));
    EXPECT_TRUE(a->tryLock(105, 1, LockKind::Exclusive));
    EXPECT_FALSE(b->tryLock(109, 5, LockKind::Shared));
    EXPECT_TRUE(b->tryLock(110, 5, LockKind::Shared));
    EXPECT_TRUE(a->tryLock(200, 1, LockKind::Shared));
    EXPECT_TRUE(b->tryLock(200, 1, LockKind::Shared));
    a->unlock(100, 10);
    EXPECT_TRUE(b->tryLock(100, 10, LockKind::Exclusive));
    b.reset();
    EXPECT_TRUE(a->tryLock(100, 10, LockKind::Exclusive));
}

TEST(MemoryFileSystem, MakesDirectoriesUpToTheRoot) {
    MemoryFileSystem fs;
    std::vector<std::string> paths = {"/srv/farm/log", "a/b"};
#ifdef _WIN32
    paths.push_back("p:\\trandiko\\farmer");
#endif
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        fs.createDirectories(path);
        EXPECT_TRUE(fs.isDirectory(path));
        EXPECT_TRUE(fs.isDirectory(std::filesystem::path(path).parent_path().string()));
    }
}

TEST(MemoryFileSystem, FindsNamesIgnoringCase) {
    MemoryFileSystem fs;
    fs.put("dir/FOR.DBF", {});
    EXPECT_EQ(fs.findIgnoringCase("dir", "for.dbf"), "dir/FOR.DBF");
    EXPECT_EQ(fs.findIgnoringCase("dir", "for.mdx"), std::nullopt);
}

}  // namespace
}  // namespace tavrin::engine
