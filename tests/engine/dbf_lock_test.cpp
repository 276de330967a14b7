#include <gtest/gtest.h>

#include "engine/dbf/dbf_format.h"
#include "engine/error.h"
#include "engine/fs/lock.h"
#include "engine/fs/memory_file_system.h"
#include "engine/mdx/mdx_format.h"

namespace tavrin::engine {
namespace {

// Durability rule D10.
TEST(DbfLock, OffsetsAreThoseOtherDbaseProgramsUse) {
    EXPECT_EQ(dbf::recordLock(1).offset, 0xEFFFFFFDu);
    EXPECT_EQ(dbf::recordLock(1'000'000).offset, 0xEFF0BDBEu);
    EXPECT_EQ(dbf::kGateLock.offset, 0xEFFFFFFEu);
    EXPECT_EQ(dbf::kAppendLock.offset, 0xEFFFFFFFu);
    EXPECT_EQ(mdx::kIndexLock.offset, 0xEFFFFFFEu);
    for (LockRange range : {dbf::recordLock(1), dbf::kGateLock, dbf::kAppendLock, mdx::kIndexLock})
        EXPECT_EQ(range.length, 1u);
}

TEST(DbfLock, RangeLockHoldsUntilReleasedAndMovesWithItsOwner) {
    MemoryFileSystem fs;
    fs.put("t.mdx", {});
    auto a = fs.open("t.mdx", OpenMode::ReadWrite), b = fs.open("t.mdx", OpenMode::ReadWrite);
    const LockRetry once{std::chrono::milliseconds(0)};
    const auto index = mdx::kIndexLock;
    RangeLock moved;
    {
        RangeLock held =
            RangeLock::acquire(*a, index, LockKind::Exclusive, once, Fault::IndexLocked);
        try {
            RangeLock::acquire(*b, index, LockKind::Exclusive, once, Fault::IndexLocked);
            ADD_FAILURE();
        } catch (const EngineError& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Locked);
            EXPECT_EQ(e.fault(), Fault::IndexLocked);
            EXPECT_EQ(e.file(), "t.mdx");
        }
        EXPECT_FALSE(RangeLock::tryAcquire(*b, index, LockKind::Shared, once).held());
        moved = std::move(held);
    }
    EXPECT_TRUE(moved.held());
    EXPECT_FALSE(b->tryLock(index.offset, 1, LockKind::Exclusive));
    moved.release();
    EXPECT_TRUE(b->tryLock(index.offset, 1, LockKind::Exclusive));
}

// Another user's lock over part of the range is never cut by our release: what is unlocked is
// exactly the range that was locked.
TEST(DbfLock, RangeLockUnlocksExactlyTheRangeItTook) {
    MemoryFileSystem fs;
    fs.put("t.dbf", {});
    auto a = fs.open("t.dbf", OpenMode::ReadWrite), b = fs.open("t.dbf", OpenMode::ReadWrite);
    const LockRetry once{std::chrono::milliseconds(0)};
    // A lock of a's own beside the range (one inside it Windows would refuse) stays held.
    ASSERT_TRUE(a->tryLock(dbf::kOpenLock.offset, 1, LockKind::Shared));
    {
        RangeLock table = RangeLock::tryAcquire(*a, dbf::kTableLock, LockKind::Exclusive, once);
        ASSERT_TRUE(table.held());
        EXPECT_FALSE(b->tryLock(dbf::kGateLock.offset, 1, LockKind::Shared));
    }
    EXPECT_TRUE(b->tryLock(dbf::kGateLock.offset, 1, LockKind::Exclusive));
    EXPECT_FALSE(b->tryLock(dbf::kOpenLock.offset, 1, LockKind::Exclusive));
    a->unlock(dbf::kOpenLock.offset, 1);
    EXPECT_TRUE(b->tryLock(dbf::kOpenLock.offset, 1, LockKind::Exclusive));
}

TEST(DbfLock, SharingAnExclusiveLockNeverFreesIt) {
    MemoryFileSystem fs;
    fs.put("t.dbf", {});
    auto a = fs.open("t.dbf", OpenMode::ReadWrite), b = fs.open("t.dbf", OpenMode::ReadWrite);
    const LockRetry once{std::chrono::milliseconds(0)};
    RangeLock open = RangeLock::tryAcquire(*a, dbf::kOpenLock, LockKind::Exclusive, once);
    ASSERT_TRUE(open.held());
    EXPECT_FALSE(RangeLock::tryAcquire(*b, dbf::kOpenLock, LockKind::Shared, once).held());
    open.share();
    EXPECT_EQ(open.kind(), LockKind::Shared);
    EXPECT_TRUE(RangeLock::tryAcquire(*b, dbf::kOpenLock, LockKind::Shared, once).held());
    EXPECT_FALSE(b->tryLock(dbf::kOpenLock.offset, 1, LockKind::Exclusive));
    open.release();
    EXPECT_TRUE(b->tryLock(dbf::kOpenLock.offset, 1, LockKind::Exclusive));
}

}  // namespace
}  // namespace tavrin::engine
