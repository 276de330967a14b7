#include <gtest/gtest.h>

#include "engine/error.h"
#include "engine/fs/lock.h"
#include "engine/fs/memory_file_system.h"

namespace tavrin::engine {
namespace {

TEST(DbfLock, OffsetsAreThoseOtherDbaseProgramsUse) {
    EXPECT_EQ(recordLockOffset(1), 0xEFFFFFFDu);
    EXPECT_EQ(recordLockOffset(1'000'000), 0xEFF0BDBEu);
    EXPECT_EQ(kDbfGateLockOffset, 0xEFFFFFFEu);
    EXPECT_EQ(kDbfAppendLockOffset, 0xEFFFFFFFu);
    EXPECT_EQ(kMdxLockOffset, 0xEFFFFFFEu);
}

TEST(DbfLock, ByteLockHoldsUntilReleasedAndMovesWithItsOwner) {
    MemoryFileSystem fs;
    fs.put("t.mdx", {});
    auto a = fs.open("t.mdx", OpenMode::ReadWrite), b = fs.open("t.mdx", OpenMode::ReadWrite);
    const LockRetry once{std::chrono::milliseconds(0)};
    ByteLock moved;
    {
        ByteLock held = ByteLock::acquire(*a, kMdxLockOffset, once, Fault::IndexLocked);
        try {
            ByteLock::acquire(*b, kMdxLockOffset, once, Fault::IndexLocked);
            ADD_FAILURE();
        } catch (const EngineError& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Locked);
            EXPECT_EQ(e.fault(), Fault::IndexLocked);
            EXPECT_EQ(e.file(), "t.mdx");
        }
        moved = std::move(held);
    }
    EXPECT_TRUE(moved.held());
    EXPECT_FALSE(b->tryLock(kMdxLockOffset, 1, LockKind::Exclusive));
    moved.release();
    EXPECT_TRUE(b->tryLock(kMdxLockOffset, 1, LockKind::Exclusive));
}

}  // namespace
}  // namespace tavrin::engine
