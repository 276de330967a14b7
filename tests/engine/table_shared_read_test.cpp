// What one handle sees of rows another user wrote after it has walked the whole table: the new
// row after a refresh, under a record lock it takes, in the old key an update takes out of the
// index, and its own writes at once. Walks may be served from a read-ahead; none of these may.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/maintenance.h"
#include "table_fixture.h"

namespace tavrin::engine {
namespace {

constexpr std::uint32_t kRows = 60;
constexpr std::size_t kDato = 0;
constexpr std::size_t kKarnr = 1;

class SharedRead : public ::testing::Test {
protected:
    void SetUp() override {
        fs.createDirectories("d");
        testing::createFeedingLog(fs, "d/for.dbf");
        mine = Table::open(fs, "d/for.dbf");
        for (std::uint32_t i = 1; i <= kRows; ++i) {
            Record r = mine->blankRecord();
            r.set(kDato, Date{2024, 1, 1 + static_cast<int>(i % 28)});
            r.set(kKarnr, std::string("old"));
            mine->append(r);
        }
        theirs = Table::open(fs, "d/for.dbf");
        walk();
    }
    void walk() {
        for (std::uint32_t recno = 1; recno <= mine->recordCount(); ++recno) mine->read(recno);
    }
    std::string karnr(std::uint32_t recno) {
        return std::get<std::string>(mine->read(recno).get(kKarnr));
    }
    void theyWrite(std::uint32_t recno, const std::string& text, int day = 0) {
        Record r = theirs->read(recno);
        r.set(kKarnr, text);
        if (day != 0) r.set(kDato, Date{2024, 2, day});
        theirs->update(recno, r);
    }
    void expectSound() {
        CheckReport report = checkTable(fs, "d/for.dbf");
        EXPECT_TRUE(report.faults.empty()) << report.faults.front();
    }

    MemoryFileSystem fs;
    std::unique_ptr<Table> mine, theirs;
};

TEST_F(SharedRead, RefreshShowsRowsAnotherUserWrote) {
    theyWrite(2, "new");
    theyWrite(kRows - 1, "new");
    mine->refresh();
    EXPECT_EQ(karnr(2), "new");
    EXPECT_EQ(karnr(kRows - 1), "new");
    walk();
    EXPECT_EQ(karnr(3), "old");
}

// Rows read out of order (as a walk in date order reads a row registered late) come from blocks
// kept beside the walk's own; a refresh, a lock and an own write end those too.
TEST_F(SharedRead, RowsReadOutOfOrderAreReadAgainAfterARefreshALockOrAWrite) {
    for (std::uint32_t recno : {40u, 12u, 50u, 13u}) karnr(recno);
    theyWrite(12, "new");
    theyWrite(50, "new");
    mine->refresh();
    EXPECT_EQ(karnr(12), "new");
    EXPECT_EQ(karnr(50), "new");
    karnr(41);
    theyWrite(40, "new");
    mine->lockRecord(3);
    EXPECT_EQ(karnr(40), "new");
    mine->unlockRecord(3);
    karnr(20);
    theyWrite(21, "new");
    Record r = mine->read(30);
    mine->update(30, r);
    EXPECT_EQ(karnr(21), "new");
}

TEST_F(SharedRead, RowsAnotherUserAppendedAreRead) {
    Record r = theirs->blankRecord();
    r.set(kKarnr, std::string("app"));
    const std::uint32_t recno = theirs->append(r);
    EXPECT_EQ(karnr(recno), "app");
}

TEST_F(SharedRead, ALockedRowIsReadAsItIsOnDisk) {
    theyWrite(5, "new");
    mine->lockRecord(5);
    EXPECT_EQ(karnr(5), "new");
    mine->unlockRecord(5);
    theyWrite(6, "new");
    mine->lockRecord(7);  // any lock taken ends what was read before it
    EXPECT_EQ(karnr(6), "new");
    mine->unlockRecord(7);
}

TEST_F(SharedRead, AnUpdateTakesOutTheKeyTheRowHasOnDisk) {
    theyWrite(8, "new", 20);  // another date: another key in the index
    Record r = mine->read(8);
    r.set(kKarnr, std::string("mine"));
    mine->update(8, r);
    expectSound();
    EXPECT_EQ(karnr(8), "mine");
}

// Under its lock no other writer changes a row: it is read from the disk once, when first read
// under that lock, then as this handle wrote it; a lock taken again reads it afresh.
TEST_F(SharedRead, ALockedRowIsReadOnceUnderItsLock) {
    theyWrite(5, "new");
    mine->lockRecord(5);
    EXPECT_EQ(karnr(5), "new");
    fs.resetCalls();
    EXPECT_EQ(karnr(5), "new");
    EXPECT_EQ(fs.calls(), 0u);
    Record r = mine->read(5);
    r.set(kKarnr, std::string("mine"));
    mine->update(5, r);
    EXPECT_EQ(karnr(5), "mine");
    mine->unlockRecord(5);
    theyWrite(5, "them");
    mine->lockRecord(5);
    EXPECT_EQ(karnr(5), "them");
    mine->unlockRecord(5);
    expectSound();
}

// The index's blocks a walk read a moment ago serve the next walk only for that moment: a walk
// after a refresh, or after the moment, finds the row another user added meanwhile.
TEST_F(SharedRead, AWalkAfterARefreshOrAMomentFindsRowsAnotherUserAdded) {
    auto walkTag = [&] {
        std::vector<std::uint32_t> recnos;
        auto c = mine->cursor("DATO");
        for (bool on = c->first(); on; on = c->next()) recnos.push_back(c->recno());
        return recnos;
    };
    EXPECT_EQ(walkTag().size(), kRows);
    for (bool refresh : {true, false}) {
        Record r = theirs->blankRecord();
        r.set(kDato, Date{2024, 1, 15});
        const std::uint32_t added = theirs->append(r);
        if (refresh)
            mine->refresh();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        const std::vector<std::uint32_t> recnos = walkTag();
        EXPECT_EQ(std::count(recnos.begin(), recnos.end(), added), 1) << refresh;
        EXPECT_EQ(recnos.size(), added) << refresh;
    }
}

// The index's headers and blocks a walk read a moment ago serve a walk that starts again within
// that moment. Another user's write meanwhile moves the nodes it changes to other blocks and
// frees the old ones: a walk from a node read before that write must not go on into a block read
// after it, or it would skip the rows under it without a word.
TEST_F(SharedRead, AWalkWithinTheMomentMissesNoRowWhenAnotherUserMovedANodeMeanwhile) {
    constexpr std::uint32_t kMore = 300;  // a tree of a root and several leaves
    auto add = [&](Date day) {
        Record r = mine->blankRecord();
        r.set(kDato, day);
        return mine->append(r);
    };
    for (std::uint32_t i = 0; i < kMore; ++i) add(Date{2024, 6, 1 + static_cast<int>(i % 28)});
    add(Date{2024, 7, 1});  // mine knows the tree as its write left it: the root, the last leaf
    // Theirs moves a row of the first leaf to another day: that leaf goes to another block.
    Record r = theirs->read(1);
    r.set(kDato, Date{2023, 12, 31});
    theirs->update(1, r);

    auto cursor = mine->cursor("DATO");
    std::vector<std::uint32_t> recnos = testing::walk(*cursor);
    EXPECT_EQ(recnos.size(), kRows + kMore + 1);
    std::sort(recnos.begin(), recnos.end());
    EXPECT_EQ(std::adjacent_find(recnos.begin(), recnos.end()), recnos.end());
    EXPECT_EQ(recnos.front(), 1u);
}

TEST_F(SharedRead, OwnWritesAreReadAtOnce) {
    Record r = mine->read(9);
    r.set(kKarnr, std::string("mine"));
    mine->update(9, r);
    EXPECT_EQ(karnr(9), "mine");
    walk();
    mine->markDeleted(10);
    EXPECT_TRUE(mine->read(10).deleted());
    walk();
    Record added = mine->blankRecord();
    added.set(kKarnr, std::string("add"));
    EXPECT_EQ(karnr(mine->append(added)), "add");
    expectSound();
}

}  // namespace
}  // namespace tavrin::engine
