#include "engine/fs/memory_file_system.h"

#include <gtest/gtest.h>

#include <cerrno>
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

// Reads are not counted; the nth write or sync fails with the system's error, a short write
// after putting half of its bytes in place; from there on every later one fails too.
TEST(MemoryFileSystem, FailsTheNthWriteOrSyncAsTheDiskWould) {
    using WriteFault = MemoryFileSystem::WriteFault;
    struct Case {
        WriteFault fault;
        bool andAfter;
        Fault writeFault;
        int systemError;
        const char* left;
    };
    const Case cases[] = {
        {WriteFault::NoSpace, false, Fault::WriteFailed, ENOSPC, "xbcdZ"},
        {WriteFault::IoError, false, Fault::WriteFailed, EIO, "xbcdZ"},
        {WriteFault::ShortWrite, false, Fault::WriteFailed, ENOSPC, "xbYdZ"},
        {WriteFault::NoSpace, true, Fault::WriteFailed, ENOSPC, "xbcd"},
    };
    for (const Case& c : cases) {
        MemoryFileSystem fs;
        fs.put("t", bytes("abcd"));
        auto f = fs.open("t", OpenMode::ReadWrite);
        fs.failOnWrite(2, c.fault, c.andAfter);
        f->writeAt(0, bytes("x"));
        std::vector<std::uint8_t> read(4);
        f->readAt(0, read);
        try {
            f->writeAt(2, bytes("YY"));
            ADD_FAILURE() << "the second write went through";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.fault(), c.writeFault);
            EXPECT_EQ(e.facts().systemError, c.systemError);
        }
        if (c.andAfter) {
            EXPECT_THROW(f->sync(), EngineError);
            EXPECT_THROW(f->writeAt(4, bytes("Z")), EngineError);
        } else {
            f->writeAt(4, bytes("Z"));
        }
        EXPECT_EQ(fs.contents("t"), bytes(c.left));
        EXPECT_EQ(fs.writeCalls(), c.andAfter ? 4u : 3u);
    }
}

TEST(MemoryFileSystem, LocksConflictBetweenHandles) {
    MemoryFileSystem fs;
    fs.put("t", {});
    auto a = fs.open("t", OpenMode::ReadWrite);
    auto b = fs.open("t", OpenMode::ReadWrite);
    EXPECT_TRUE(a->tryLock(100, 10, LockKind::Exclusive));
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

// What Windows refuses one handle over its own locks, where POSIX would replace them.
TEST(MemoryFileSystem, RefusesALockOverOwnLocksAsWindowsDoes) {
    struct Case {
        const char* what;
        std::uint64_t heldOffset, heldLength;
        LockKind held;
        std::uint64_t offset, length;
        LockKind kind;
    };
    const Case cases[] = {
        {"the same range again", 100, 1, LockKind::Exclusive, 100, 1, LockKind::Exclusive},
        {"a byte inside it", 100, 10, LockKind::Exclusive, 105, 1, LockKind::Exclusive},
        {"an upgrade in place", 100, 1, LockKind::Shared, 100, 1, LockKind::Exclusive},
        {"a table range over a record lock", 100, 1, LockKind::Exclusive, 50, 100,
         LockKind::Exclusive},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryFileSystem fs;
        fs.put("t", {});
        auto a = fs.open("t", OpenMode::ReadWrite);
        ASSERT_TRUE(a->tryLock(c.heldOffset, c.heldLength, c.held));
        EXPECT_THROW(a->tryLock(c.offset, c.length, c.kind), LockRuleError);
    }
}

TEST(MemoryFileSystem, SharedOverOwnExclusiveStacksAndTheFirstUnlockDropsTheExclusive) {
    MemoryFileSystem fs;
    fs.put("t", {});
    auto a = fs.open("t", OpenMode::ReadWrite);
    auto b = fs.open("t", OpenMode::ReadWrite);
    ASSERT_TRUE(a->tryLock(7, 1, LockKind::Exclusive));
    EXPECT_TRUE(a->tryLock(7, 1, LockKind::Shared));
    EXPECT_FALSE(b->tryLock(7, 1, LockKind::Shared));
    a->unlock(7, 1);
    EXPECT_TRUE(b->tryLock(7, 1, LockKind::Shared));
    b->unlock(7, 1);
    EXPECT_FALSE(b->tryLock(7, 1, LockKind::Exclusive));  // a's shared lock stays
    a->unlock(7, 1);
    EXPECT_TRUE(b->tryLock(7, 1, LockKind::Exclusive));
}

TEST(MemoryFileSystem, DowngradesOwnExclusiveLockWithoutFreeingIt) {
    MemoryFileSystem fs;
    fs.put("t", {});
    auto a = fs.open("t", OpenMode::ReadWrite);
    auto b = fs.open("t", OpenMode::ReadWrite);
    EXPECT_THROW(a->downgradeLock(7, 1), LockRuleError);
    ASSERT_TRUE(a->tryLock(7, 1, LockKind::Exclusive));
    a->downgradeLock(7, 1);
    EXPECT_TRUE(b->tryLock(7, 1, LockKind::Shared));
    b->unlock(7, 1);
    EXPECT_FALSE(b->tryLock(7, 1, LockKind::Exclusive));
    a->unlock(7, 1);
    EXPECT_TRUE(b->tryLock(7, 1, LockKind::Exclusive));
}

// An unlock runs where errors are swallowed, so a wrong one stops the program.
TEST(MemoryFileSystemDeathTest, AnUnlockOfNoLockedRangeStopsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto unlock = [](std::uint64_t offset, std::uint64_t length) {
        MemoryFileSystem fs;
        fs.put("t", {});
        auto a = fs.open("t", OpenMode::ReadWrite);
        a->tryLock(100, 10, LockKind::Exclusive);
        a->unlock(offset, length);
    };
    EXPECT_DEATH(unlock(105, 1), "not locked as one range");
    EXPECT_DEATH(unlock(100, 20), "not locked as one range");
    EXPECT_DEATH(unlock(300, 1), "not locked as one range");
    unlock(100, 10);
}

TEST(MemoryFileSystem, RefusesToReplaceMoveOrRemoveAFileAHandleHasOpen) {
    MemoryFileSystem fs;
    fs.put("new", bytes("new"));
    fs.put("old", bytes("old"));
    {
        auto reader = fs.open("old", OpenMode::ReadOnly);
        for (auto call : {+[](MemoryFileSystem& m) { m.rename("new", "old"); },
                          +[](MemoryFileSystem& m) { m.rename("old", "other"); },
                          +[](MemoryFileSystem& m) { m.remove("old"); }}) {
            try {
                call(fs);
                ADD_FAILURE() << "not refused";
            } catch (const EngineError& e) {
                EXPECT_EQ(e.kind(), ErrorKind::Locked);
                EXPECT_EQ(e.fault(), Fault::FileInUse);
            }
        }
        EXPECT_EQ(fs.contents("old"), bytes("old"));
        EXPECT_EQ(fs.contents("new"), bytes("new"));
    }
    fs.rename("new", "old");
    EXPECT_EQ(fs.contents("old"), bytes("new"));
    EXPECT_FALSE(fs.exists("new"));
}

TEST(MemoryFileSystem, FindsNamesIgnoringCase) {
    MemoryFileSystem fs;
    fs.put("dir/FOR.DBF", {});
    EXPECT_EQ(fs.findIgnoringCase("dir", "for.dbf"), "dir/FOR.DBF");
    EXPECT_EQ(fs.findIgnoringCase("dir", "for.mdx"), std::nullopt);
}

// As a folder without permission is to a user who does not own it: seen, but nothing in it or
// below it is found, listed or opened, and a search there says so instead of "not there".
TEST(MemoryFileSystem, AFolderWithoutAccessShowsNothingAndASearchThereSaysSo) {
    MemoryFileSystem fs;
    fs.put("farm/for.dbf", {1});
    fs.put("farm/sub/for.dbf", {2});
    fs.denyAccess("farm");
    EXPECT_TRUE(fs.isDirectory("farm"));
    EXPECT_FALSE(fs.mayLookInto("farm"));
    EXPECT_FALSE(fs.mayLookInto("farm/sub"));
    EXPECT_TRUE(fs.mayLookInto("."));
    EXPECT_FALSE(fs.exists("farm/for.dbf"));
    EXPECT_FALSE(fs.isDirectory("farm/sub"));
    EXPECT_TRUE(fs.list("farm").empty());
    for (const char* dir : {"farm", "farm/sub"}) {
        try {
            fs.findIgnoringCase(dir, "for.dbf");
            ADD_FAILURE() << dir << ": found";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.fault(), Fault::DirectoryNoAccess);
            EXPECT_EQ(e.file(), dir);
        }
    }
    try {
        fs.open("farm/for.dbf", OpenMode::ReadOnly);
        ADD_FAILURE() << "opened";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.fault(), Fault::OpenFailed);
        EXPECT_EQ(e.facts().systemError, EACCES);
    }
    EXPECT_TRUE(fs.findIgnoringCase(".", "farm"));
}

}  // namespace
}  // namespace tavrin::engine
