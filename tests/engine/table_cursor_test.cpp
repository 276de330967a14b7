// Cursors over the DATO tag of a small table: seeks, both ends, finding the place again after
// the table's own writes; and writes that must leave the index alone or wait for its lock.
#include <gtest/gtest.h>

#include <set>

#include "engine/error.h"
#include "engine/mdx/mdx_format.h"
#include "table_fixture.h"

namespace tavrin::engine {
namespace {

class TableCursor : public ::testing::Test {
protected:
    // Records 1..8: 2024-03-05, blank, 2024-03-01, 2024-03-05, 2024-03-09, 2024-03-01, blank,
    // 2024-03-07. DATO order: 2 7 3 6 1 4 8 5.
    void SetUp() override {
        fs.createDirectories("d");
        testing::createFeedingLog(fs, "d/for.dbf");
        table = Table::open(fs, "d/for.dbf");
        for (int day : {5, 0, 1, 5, 9, 1, 0, 7}) append(day);
    }
    // Day 0 leaves the date of the blank record unset, which gives the blank key that sorts before
    // every date. The return value is the new record's number.
    std::uint32_t append(int day) {
        auto r = table->blankRecord();
        if (day != 0) r.set(0, Date{2024, 3, day});
        return table->append(r);
    }
    // Reads the row first so that its other columns keep their values. Unlike append, it has no
    // case for a blank date, so day must be a real day of March.
    void setDay(std::uint32_t recno, int day) {
        auto r = table->read(recno);
        r.set(0, Date{2024, 3, day});
        table->update(recno, r);
    }
    // The table is opened on fs, so fs is declared first and therefore destroyed last.
    MemoryFileSystem fs;
    std::unique_ptr<Table> table;
};

TEST_F(TableCursor, WalksBothWaysAndSeeksFirstKeyAtOrAfter) {
    auto c = table->cursor("DATO");
    EXPECT_EQ(testing::walk(*c), (std::vector<std::uint32_t>{2, 7, 3, 6, 1, 4, 8, 5}));
    EXPECT_EQ(testing::walk(*c, true), (std::vector<std::uint32_t>{5, 8, 4, 1, 6, 3, 7, 2}));
    struct Case {
        Value value;
        std::uint32_t recno;
    };
    // A seek between keys lands on the first record of the next one: 2 March is not there, so it
    // finds 5 March and record 1, not 4. Past the last key, 10 March, seek returns false and recno
    // is 0.
    const Case cases[] = {{Empty{}, 2},          {Date{2024, 2, 1}, 3}, {Date{2024, 3, 1}, 3},
                          {Date{2024, 3, 2}, 1}, {Date{2024, 3, 8}, 5}, {Date{2024, 3, 9}, 5},
                          {Date{2024, 3, 10}, 0}};
    for (const auto& k : cases) {
        EXPECT_EQ(c->seek(k.value), k.recno != 0);
        EXPECT_EQ(c->recno(), k.recno);
    }
    ASSERT_TRUE(c->first());
    EXPECT_FALSE(c->prior());
    EXPECT_FALSE(c->next()) << "no position after running off";
    ASSERT_TRUE(c->last());
    EXPECT_FALSE(c->next());
    // Records 1 and 4 share 5 March; the record number picks out the entry, so the one before it
    // is 1 and not 8 March's neighbour.
    ASSERT_TRUE(c->seekRecord(table->read(4), 4));
    EXPECT_TRUE(c->prior());
    EXPECT_EQ(c->recno(), 1u);
    EXPECT_THROW(c->seek(std::string("mars")), EngineError);
}

TEST_F(TableCursor, FindsItsPlaceAgainAfterWritesThroughTheTable) {
    auto c = table->cursor("DATO");
    ASSERT_TRUE(c->seekRecord(table->read(6), 6));  // 2 7 3 [6] 1 4 8 5
    append(1);                                      // 9 joins after 6
    ASSERT_TRUE(c->next());
    EXPECT_EQ(c->recno(), 9u);
    // Record 9 moves from between 6 and 1 to after 5. A cursor that followed it there would have
    // nothing next; this one must give 1, and then 6 going back.
    setDay(9, 30);  // the current entry moves to the end; the walk goes on from its old place
    ASSERT_TRUE(c->next());
    EXPECT_EQ(c->recno(), 1u);
    ASSERT_TRUE(c->prior());
    EXPECT_EQ(c->recno(), 6u);
    table->markDeleted(6);  // deleted rows keep their keys
    EXPECT_EQ(testing::walk(*c), (std::vector<std::uint32_t>{2, 7, 3, 6, 1, 4, 8, 5, 9}));
    EXPECT_TRUE(table->read(6).deleted());
}

TEST_F(TableCursor, UnchangedKeyLeavesTheIndexAsItWas) {
    const auto before = fs.contents("d/for.mdx");
    auto r = table->read(3);
    r.set(1, std::string("12"));
    table->update(3, r);
    EXPECT_EQ(fs.contents("d/for.mdx"), before);
    // Moving record 3 from 1 to 2 March does change its key, which shows that the comparison above
    // can tell a written index from an untouched one.
    setDay(3, 2);
    EXPECT_NE(fs.contents("d/for.mdx"), before);
}

TEST_F(TableCursor, WritesWaitForTheIndexLockAndGiveUpClearly) {
    auto other = fs.open("d/for.mdx", OpenMode::ReadWrite);
    ASSERT_TRUE(other->tryLock(mdx::kIndexLock.offset, 1, LockKind::Exclusive));
    const auto mdxBefore = fs.contents("d/for.mdx");
    const auto dbfBefore = fs.contents("d/for.dbf");
    try {
        append(4);
        FAIL() << "appended under another user's index lock";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Locked);
        EXPECT_EQ(e.file(), "d/for.mdx");
    }
    EXPECT_EQ(fs.contents("d/for.mdx"), mdxBefore);
    EXPECT_EQ(fs.contents("d/for.dbf"), dbfBefore);
    other->unlock(mdx::kIndexLock.offset, 1);
    // Number 9 follows the eight rows of SetUp, so the refused append used up no record number.
    EXPECT_EQ(append(4), 9u);
}

TEST_F(TableCursor, WalkGoesOnInOrderWhileAnotherUserSplitsTheTree) {
    for (int i = 0; i < 300; ++i) append(1 + i % 28);
    auto c = table->cursor("DATO");
    std::vector<std::uint32_t> seen;
    ASSERT_TRUE(c->first());
    // Stops with the cursor on the 151st entry, not yet noted; the second loop notes it before it
    // moves on.
    for (int i = 0; i < 150; ++i, c->next()) seen.push_back(c->recno());
    {
        auto other = Table::open(fs, "d/for.dbf");  // a second user, on another handle
        for (int i = 0; i < 400; ++i) {
            auto r = other->blankRecord();
            r.set(0, Date{2024, 3, 1 + i % 28});
            other->append(r);
        }
    }
    for (bool ok = true; ok; ok = c->next()) seen.push_back(c->recno());
    std::set<std::uint32_t> distinct(seen.begin(), seen.end());
    EXPECT_EQ(distinct.size(), seen.size()) << "no record twice";
    // Only records 1 to 308 were there when the walk began. The other user's rows, 309 to 708, may
    // turn up or not, depending on which side of the cursor they land.
    for (std::uint32_t r = 1; r <= 308; ++r) EXPECT_TRUE(distinct.count(r)) << r;
}

}  // namespace
}  // namespace tavrin::engine
