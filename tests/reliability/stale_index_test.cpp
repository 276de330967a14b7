// An index that does not cover its table: built again on opening when no other user has the
// table open, refused with what to do when others have, never shown in a wrong order. The
// newest record's missing keys (a writer that died between the table and the index) are put
// right on opening even while others have the table open. `reindex` keeps every tag's
// definition and refuses while others have the table open. Durability rules D11 and D12, the open
// byte of D10, and D3 for the index put in place.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/dbf/dbf_file.h"
#include "engine/dbf/dbf_format.h"
#include "engine/error.h"
#include "engine/fs/memory_file_system.h"
#include "engine/maintenance.h"
#include "engine/mdx/mdx_rebuild.h"
#include "reliability/log_files.h"
#include "support/files.h"

namespace tavrin::reliability {
namespace {

using engine::ErrorKind;
using engine::MemoryFileSystem;
using engine::Table;

// A log of 10 rows whose index is put back to what it was before rows 11 to 15 were added.
class StaleIndex : public ::testing::Test {
protected:
    void SetUp() override {
        createLogWithRows(fs, "farm", 10);
        const auto before = fs.contents(kIndex);
        {
            auto table = Table::open(fs, kTable);
            for (int i = 11; i <= 15; ++i) table->append(feedingRow(*table, i, spreadDate(i)));
        }
        expected = sortedNumbers();
        fs.put(kIndex, before);
    }

    // The NR of every row, in the order of their dates and record numbers.
    std::vector<int> sortedNumbers() {
        auto table = Table::open(fs, kTable);
        return shownNumbers(*table);
    }

    MemoryFileSystem fs;
    std::vector<int> expected;
};

TEST_F(StaleIndex, IsBuiltAgainOnOpeningWhenNoOneElseHasTheTable) {
    EXPECT_FALSE(engine::checkTable(fs, kTable).faults.empty());
    EXPECT_EQ(sortedNumbers(), expected);
    EXPECT_EQ(expected.size(), 15u);
    EXPECT_TRUE(engine::checkTable(fs, kTable).faults.empty())
        << faultText(engine::checkTable(fs, kTable));
}

TEST_F(StaleIndex, IsRefusedWithWhatToDoWhileAnotherUserHasTheTableOpen) {
    auto other = Table::open(fs, kTable, {.checkIndex = false});  // opened before it went stale
    try {
        Table::open(fs, kTable);
        ADD_FAILURE() << "a stale index was opened";
    } catch (const engine::EngineError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Locked);
        EXPECT_EQ(e.fault(), engine::Fault::IndexStaleInUse) << e.what();
        EXPECT_EQ(e.facts().record, 14u);
        EXPECT_EQ(e.facts().value, 15u);
    }
    other.reset();
    EXPECT_EQ(sortedNumbers(), expected);
}

TEST_F(StaleIndex, OpenedReadOnlyIsRefusedAndLeftAsItIs) {
    const auto stale = fs.contents(kIndex);
    try {
        Table::open(fs, kTable, {.readOnly = true});
        ADD_FAILURE() << "a stale index was opened";
    } catch (const engine::EngineError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Corrupt);
        EXPECT_EQ(e.fault(), engine::Fault::IndexStaleReadOnly) << e.what();
    }
    EXPECT_EQ(fs.contents(kIndex), stale);
}

TEST_F(StaleIndex, ReindexBuildsItAgainAndRefusesWhileAnotherUserHasTheTableOpen) {
    {
        auto other = Table::open(fs, kTable, {.checkIndex = false});
        try {
            engine::reindexTable(fs, kTable);
            ADD_FAILURE() << "reindex ran while another user had the table open";
        } catch (const engine::EngineError& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Locked);
            EXPECT_EQ(e.fault(), engine::Fault::TableInUse);
        }
    }
    engine::RebuildReport report = engine::reindexTable(fs, kTable);
    EXPECT_EQ(report.rows, 15u);
    EXPECT_EQ(report.tags, std::vector<std::string>{"DATO"});
    EXPECT_TRUE(engine::checkTable(fs, kTable).faults.empty());
    EXPECT_EQ(sortedNumbers(), expected);
}

// An older program that knows nothing of the open lock has the index open: where the system
// replaces no file another program has open (Windows; the in-memory file system acts so), the
// new index cannot be put in. The old one stays whole, nothing is left beside it, and the user
// is told why and what to do.
TEST_F(StaleIndex, AnIndexAnotherProgramHasOpenIsNotReplacedAndStaysWhole) {
    auto olderProgram = fs.open(kIndex, engine::OpenMode::ReadWrite);
    auto expectRefused = [&](const std::function<void()>& rebuild) {
        try {
            rebuild();
            ADD_FAILURE() << "the index was replaced";
        } catch (const engine::EngineError& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Locked);
            EXPECT_EQ(e.file(), kIndex);
            EXPECT_EQ(e.fault(), engine::Fault::IndexNotReplaced);
        }
        EXPECT_FALSE(fs.exists(kIndex + ".tmp"));
    };
    // Opening puts the newest row's keys in first, in place; the rest stays as it was: eleven
    // of the fifteen rows, and a walk over the whole tag says that four are missing.
    expectRefused([&] { Table::open(fs, kTable); });
    try {
        auto table = Table::open(fs, kTable, {.checkIndex = false});
        shownNumbers(*table);
        ADD_FAILURE() << "a walk over an index that lacks rows went through";
    } catch (const engine::EngineError& e) {
        EXPECT_EQ(e.fault(), engine::Fault::TagMissesRecords) << e.what();
        EXPECT_EQ(e.facts().value, 4u);
    }
    const auto before = fs.contents(kIndex);
    expectRefused([&] { engine::reindexTable(fs, kTable); });
    EXPECT_EQ(fs.contents(kIndex), before);
    olderProgram.reset();
    EXPECT_EQ(sortedNumbers(), expected);
}

TEST(NewestRecordWithoutKeys, IsPutRightOnOpeningEvenWhileOthersHaveTheTable) {
    MemoryFileSystem fs;
    createLogWithRows(fs, "farm", 10);
    auto other = Table::open(fs, kTable);
    {
        // A writer that died after its record was counted and before its keys were written.
        engine::DbfFile dbf(fs, kTable);
        engine::Record r = dbf.blankRecord();
        r.set(*dbf.fieldIndex("DATO"), engine::Date{1999, 1, 1});
        r.set(*dbf.fieldIndex("NR"), 99.0);
        dbf.append(r);
    }
    auto table = Table::open(fs, kTable);
    std::vector<int> numbers = shownNumbers(*table);
    ASSERT_EQ(numbers.size(), 11u);
    EXPECT_EQ(numbers.front(), 99);  // the oldest date comes first
    EXPECT_TRUE(engine::checkTable(fs, kTable).faults.empty());
}

TEST(Reindex, KeepsEveryTagWithItsExpressionKeyFormAndBlockSize) {
    MemoryFileSystem fs;
    fs.put("farm/for.dbf", support::readFixture("feeding-log-dtos/for.dbf"));
    fs.put("farm/for.mdx", support::readFixture("feeding-log-dtos/for.mdx"));
    std::vector<std::string> before;
    {
        auto table = Table::open(fs, kTable);
        before = shownRows(*table);
    }
    const auto old = fs.contents(kIndex);
    engine::reindexTable(fs, kTable);
    const auto rebuilt = fs.contents(kIndex);
    EXPECT_TRUE(engine::checkTable(fs, kTable).faults.empty())
        << faultText(engine::checkTable(fs, kTable));
    auto table = Table::open(fs, kTable);
    EXPECT_EQ(shownRows(*table), before);
    EXPECT_EQ(table->tagNames(), std::vector<std::string>{"DATO"});
    // Block size (bytes 20-23), language (31), the expression and the empty-date key TDbf writes.
    EXPECT_TRUE(std::equal(old.begin() + 20, old.begin() + 24, rebuilt.begin() + 20));
    EXPECT_EQ(old[31], rebuilt[31]);
    auto contains = [&](const std::string& text) {
        return std::search(rebuilt.begin(), rebuilt.end(), text.begin(), text.end()) !=
               rebuilt.end();
    };
    EXPECT_TRUE(contains("DTOS(DATO)"));
    EXPECT_TRUE(contains("18991230"));
}

TEST(TableOpenLock, LiesAboveEveryDbaseLockByteAndBesideTheTableLock) {
    using engine::dbf::kOpenLock;
    using engine::dbf::kTableLock;
    EXPECT_GT(kOpenLock.offset, 0xEFFFFFFFu);
    EXPECT_LT(kOpenLock.offset, 0x100000000u);  // LockFileEx with high word 0
    EXPECT_EQ(kTableLock.offset + kTableLock.length, 0xF0000000u);
    MemoryFileSystem fs;
    createLogWithRows(fs, "farm", 1);
    auto open = Table::open(fs, kTable);
    auto other = fs.open(kTable, engine::OpenMode::ReadWrite);
    // An open table does not keep anyone from the table lock, and others see it is open.
    EXPECT_TRUE(other->tryLock(kTableLock.offset, kTableLock.length, engine::LockKind::Exclusive));
    EXPECT_FALSE(other->tryLock(kOpenLock.offset, 1, engine::LockKind::Exclusive));
    open.reset();
    EXPECT_TRUE(other->tryLock(kOpenLock.offset, 1, engine::LockKind::Exclusive));
}

}  // namespace
}  // namespace tavrin::reliability
