// Backups: the table and its index copied as one state under the table's lock, with the date and
// time in their names, opening as a table of their own; refused while a row is held in edit, and
// never over an older copy (durability rule D14). And the two tools on real files: reindex and
// backup.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "engine/error.h"
#include "engine/fs/memory_file_system.h"
#include "engine/maintenance.h"
#include "engine/mdx/mdx_rebuild.h"
#include "reliability/log_files.h"
#include "support/files.h"
#include "tools/tool_fixture.h"

namespace tavrin::reliability {
namespace {

using engine::MemoryFileSystem;
using engine::Table;

const engine::LockRetry kBrief{std::chrono::milliseconds(50)};

TEST(Backup, CopiesTableAndIndexAsOneStateNamedByDateAndTime) {
    MemoryFileSystem fs;
    const std::string path = createLogWithRows(fs, "farm", 40);
    auto open = Table::open(fs, path);  // another user has the log open, browsing
    engine::BackupFiles files = engine::backupTable(fs, path, "kopier", "20261218-101500", kBrief);
    EXPECT_EQ(files.table, "kopier/for-20261218-101500.dbf");
    EXPECT_EQ(files.index, "kopier/for-20261218-101500.mdx");
    EXPECT_EQ(fs.contents(files.table), fs.contents(path));
    EXPECT_EQ(fs.contents(files.index), fs.contents("farm/for.mdx"));
    auto copy = Table::open(fs, files.table);
    EXPECT_EQ(shownRows(*copy), shownRows(*open));
    EXPECT_TRUE(engine::checkTable(fs, files.table).faults.empty());
}

TEST(Backup, WaitsForARowInEditAndNeverReplacesACopy) {
    MemoryFileSystem fs;
    const std::string path = createLogWithRows(fs, "farm", 3);
    {
        auto editing = Table::open(fs, path);
        editing->lockRecord(2);
        try {
            engine::backupTable(fs, path, "kopier", "20261218-101500", kBrief);
            ADD_FAILURE() << "a copy was made while a row was in edit";
        } catch (const engine::EngineError& e) {
            EXPECT_EQ(e.kind(), engine::ErrorKind::Locked);
            EXPECT_EQ(e.fault(), engine::Fault::BackupRowInEdit);
        }
        EXPECT_FALSE(fs.exists("kopier/for-20261218-101500.dbf"));
    }
    const engine::BackupFiles first =
        engine::backupTable(fs, path, "kopier", "20261218-101500", kBrief);
    const auto firstTable = fs.contents(first.table), firstIndex = fs.contents(first.index);
    {
        auto table = Table::open(fs, path);
        table->append(feedingRow(*table, 4, {2025, 1, 1}));
    }
    // A second backup within the same second gets a name of its own.
    const engine::BackupFiles second =
        engine::backupTable(fs, path, "kopier", "20261218-101500", kBrief);
    EXPECT_EQ(second.table, "kopier/for-20261218-101500-2.dbf");
    EXPECT_EQ(second.index, "kopier/for-20261218-101500-2.mdx");
    EXPECT_EQ(fs.contents(first.table), firstTable);
    EXPECT_EQ(fs.contents(first.index), firstIndex);
    EXPECT_EQ(Table::open(fs, second.table)->recordCount(), 4u);
}

// Reading is all a backup needs: a log on read-only files, or on a read-only medium, is copied.
TEST(Backup, CopiesALogItMayOnlyRead) {
    MemoryFileSystem fs;
    const std::string path = createLogWithRows(fs, "farm", 7);
    fs.makeReadOnly(path);
    fs.makeReadOnly("farm/for.mdx");
    const engine::BackupFiles files =
        engine::backupTable(fs, path, "kopier", "20261218-101500", kBrief);
    EXPECT_EQ(fs.contents(files.table), fs.contents(path));
    EXPECT_EQ(fs.contents(files.index), fs.contents("farm/for.mdx"));
    EXPECT_TRUE(engine::checkTable(fs, files.table).faults.empty());
}

// A backup cut off at any call to the disk never leaves a table copy without its index under
// the final names: the index is renamed into place first.
TEST(Backup, CutOffAtAnyCallNeverLeavesATableWithoutItsIndex) {
    for (std::uint64_t n = 1;; ++n) {
        SCOPED_TRACE(n);
        ASSERT_LT(n, 200u);
        MemoryFileSystem fs;
        const std::string path = createLogWithRows(fs, "farm", 5);
        fs.failOnCall(n);
        bool done = false;
        try {
            engine::backupTable(fs, path, "kopier", "20261218-101500", kBrief);
            done = true;
        } catch (const engine::EngineError&) {
        }
        fs.failOnCall(0);
        if (fs.exists("kopier/for-20261218-101500.dbf")) {
            EXPECT_TRUE(fs.exists("kopier/for-20261218-101500.mdx"));
            EXPECT_TRUE(engine::checkTable(fs, "kopier/for-20261218-101500.dbf").faults.empty());
        }
        if (done) break;
    }
}

using Tools = tools::testing::TavrinTool;

TEST_F(Tools, ReindexRebuildsTheLogsIndexAndRefusesWhileTheLogIsOpen) {
    ASSERT_EQ(run("create '" + path("log") + "'").status, 0);
    ASSERT_EQ(run("add '" + path("log") + "' 12 4.5 S").status, 0);
    ASSERT_EQ(run("add '" + path("log") + "' 7 1 M --date 2020-01-01").status, 0);
    tools::testing::ToolRun done = run("reindex '" + path("log") + "'");
    ASSERT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(done.out, "ok: 2 poster, tagg DATO\n");
    EXPECT_EQ(run("check '" + path("log") + "'").status, 0);

    auto open = Table::open(engine::realFileSystem(), path("log/for.dbf"));
    tools::testing::ToolRun refused = run("reindex '" + path("log") + "'");
    expectFailure(refused);
    EXPECT_THAT(refused.err,
                ::testing::HasSubstr(engine::faultText(engine::Fault::TableInUse, {})));
}

// A log whose for.mdx is gone, empty or cut short gets the feeding log's index again from
// reindex, which says so; every other command refuses such a log.
TEST_F(Tools, ReindexMakesTheIndexOfALogWhoseIndexIsMissingEmptyOrCutShort) {
    ASSERT_EQ(run("create --rows 200 '" + path("log") + "'").status, 0);
    const std::string index = path("log/for.mdx");
    const std::string whole = support::readFile(index);
    const std::string dumped = run("dump '" + path("log") + "'").out;
    for (const char* state : {"missing", "empty", "cut short"}) {
        SCOPED_TRACE(state);
        std::filesystem::remove(index);
        if (std::string(state) == "empty") support::writeFile(index, "");
        if (std::string(state) == "cut short") support::writeFile(index, whole.substr(0, 3000));
        EXPECT_NE(run("dump '" + path("log") + "'").status, 0);
        tools::testing::ToolRun done = run("reindex '" + path("log") + "'");
        ASSERT_EQ(done.status, 0) << done.err;
        EXPECT_THAT(done.out, ::testing::HasSubstr("en ny indeks er laget"));
        EXPECT_THAT(done.out, ::testing::HasSubstr("ok: 200 poster, tagg DATO\n"));
        EXPECT_EQ(run("check '" + path("log") + "'").status, 0);
        EXPECT_EQ(run("dump '" + path("log") + "'").out, dumped);
    }
}

TEST_F(Tools, BackupWritesDatedCopiesThatCheckPasses) {
    ASSERT_EQ(run("create --rows 500 '" + path("log") + "'").status, 0);
    tools::testing::ToolRun done = run("backup '" + path("log") + "' '" + path("kopier") + "'");
    ASSERT_EQ(done.status, 0) << done.err;
    auto lines = tools::testing::split(done.out, '\n');
    ASSERT_EQ(lines.size(), 2u) << done.out;
    // (The paths as the system writes them: with backslashes on Windows.)
    const std::regex name(".*[/\\\\]kopier[/\\\\]for-[0-9]{8}-[0-9]{6}\\.(dbf|mdx)");
    EXPECT_TRUE(std::regex_match(lines[0], name)) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], name)) << lines[1];
    EXPECT_EQ(support::readFile(lines[0]), support::readFile(path("log/for.dbf")));
    EXPECT_EQ(support::readFile(lines[1]), support::readFile(path("log/for.mdx")));
    EXPECT_TRUE(engine::checkTable(engine::realFileSystem(), lines[0]).faults.empty());
    expectFailure(run("backup '" + path("log") + "'"));
}

}  // namespace
}  // namespace tavrin::reliability
