// Fault loops: each write the log makes (an append, an edit that moves a row in date order, a
// delete) is run again and again with the 1st, 2nd, 3rd ... call to the disk failing, until it
// runs through. After every failure the log is opened again as the program opens it: it must
// show the rows as they were or as the write left them, never a third state, and `check` must
// pass; before that open `check` may only find rows the index does not hold yet. The loops run
// with the program carrying on after the failure, and with the power going at that moment: all
// that was not synced lost, or only some of it, as a disk that had written the rest, or the last
// write torn (half of it kept, or garbage in its last sector). Durability rules D1, D4, D5 and D7
// to D9, with D11 for the rows the index does not hold yet.
#include <gtest/gtest.h>

#include <functional>

#include "engine/error.h"
#include "engine/fs/memory_file_system.h"
#include "reliability/log_files.h"

namespace tavrin::reliability {
namespace {

using engine::MemoryFileSystem;
using engine::Table;

struct Operation {
    const char* name;
    int rowsBefore;  // 84 fill the root leaf of a 1024-byte block; 300 make a tree
                     // of three levels
    std::function<void(Table&)> run;
};

const Operation kOperations[] = {
    {"append into a leaf with room", 20,
     [](Table& t) {
         t.append(feedingRow(t, 1000, {2024, 5, 17}));
     }},
    {"append that splits the root", 84,
     [](Table& t) {
         t.append(feedingRow(t, 1000, {2031, 1, 1}));
     }},
    {"append that splits a leaf", 300,
     [](Table& t) {
         t.append(feedingRow(t, 1000, {2010, 6, 15}));
     }},
    {"edit that moves a row to the end", 300,
     [](Table& t) {
         engine::Record r = t.read(5);
         r.set(*t.fieldIndex("DATO"), engine::Date{2031, 3, 3});
         t.update(5, r);
     }},
    {"edit that moves a row to the start", 84,
     [](Table& t) {
         engine::Record r = t.read(40);
         r.set(*t.fieldIndex("DATO"), engine::Date{1990, 1, 1});
         r.set(*t.fieldIndex("FORMENGDE"), 1.5);
         t.update(40, r);
     }},
    {"delete", 300, [](Table& t) { t.markDeleted(7); }},
};

struct Files {
    std::vector<std::uint8_t> dbf, mdx;
};

Files filesOf(const MemoryFileSystem& fs) { return {fs.contents(kTable), fs.contents(kIndex)}; }

void load(MemoryFileSystem& fs, const Files& files) {
    fs.put(kTable, files.dbf);
    fs.put(kIndex, files.mdx);
}

std::vector<std::string> rowsOf(MemoryFileSystem& fs) {
    auto table = Table::open(fs, kTable);
    return shownRows(*table);
}

using PowerCut = std::function<void(MemoryFileSystem&)>;

void faultLoop(const Operation& op, const PowerCut& cut) {
    SCOPED_TRACE(op.name);
    Files before;
    {
        MemoryFileSystem fs;
        createLogWithRows(fs, kDirectory, op.rowsBefore);
        before = filesOf(fs);
    }
    std::vector<std::string> oldRows, newRows;
    {
        MemoryFileSystem fs;
        load(fs, before);
        oldRows = rowsOf(fs);
        auto table = Table::open(fs, kTable);
        op.run(*table);
        table.reset();
        newRows = rowsOf(fs);
        ASSERT_NE(oldRows, newRows);
    }

    bool ranThrough = false;
    int failures = 0;
    for (std::uint64_t n = 1; !ranThrough && n < 5000; ++n) {
        SCOPED_TRACE("call " + std::to_string(n) + " fails");
        MemoryFileSystem fs;
        load(fs, before);
        {
            auto table = Table::open(fs, kTable);
            fs.failOnCall(n);
            try {
                op.run(*table);
                ranThrough = true;
            } catch (const engine::EngineError& e) {
                ++failures;
                EXPECT_FALSE(e.message().empty());
            }
            fs.failOnCall(0);
        }
        if (cut && !ranThrough) cut(fs);

        engine::CheckReport early = engine::checkTable(fs, kTable);
        EXPECT_TRUE(onlyStaleIndex(early)) << faultText(early);
        std::vector<std::string> rows;
        ASSERT_NO_THROW(rows = rowsOf(fs));
        EXPECT_TRUE(rows == oldRows || rows == newRows)
            << rows.size() << " rows; before " << oldRows.size() << ", after " << newRows.size();
        if (ranThrough) {
            EXPECT_EQ(rows, newRows);
        }
        engine::CheckReport report = engine::checkTable(fs, kTable);
        EXPECT_TRUE(report.faults.empty()) << faultText(report);
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_TRUE(ranThrough);
    EXPECT_GT(failures, 3);
}

TEST(FaultLoop, EveryFailingCallLeavesTheOldOrTheNewLog) {
    for (const auto& op : kOperations) faultLoop(op, {});
}

TEST(FaultLoop, PowerLossAtEveryFailingCallLeavesTheOldOrTheNewLog) {
    for (const auto& op : kOperations)
        faultLoop(op, [](MemoryFileSystem& fs) { fs.loseUnsyncedWrites(); });
}

TEST(FaultLoop, PowerLossKeepingSomeUnsyncedWritesLeavesTheOldOrTheNewLog) {
    // Every other write kept, from the first or from the second on.
    for (std::uint64_t keep : {0x5555555555555555ull, 0xAAAAAAAAAAAAAAAAull}) {
        SCOPED_TRACE("writes kept " + std::to_string(keep));
        for (const auto& op : kOperations)
            faultLoop(op, [keep](MemoryFileSystem& fs) { fs.loseSomeUnsyncedWrites(keep); });
    }
}

TEST(FaultLoop, PowerLossTearingTheLastWriteLeavesTheOldOrTheNewLog) {
    for (auto tear : {MemoryFileSystem::Tear::Prefix, MemoryFileSystem::Tear::Garbage}) {
        SCOPED_TRACE(tear == MemoryFileSystem::Tear::Prefix ? "prefix kept" : "garbage at its end");
        for (const auto& op : kOperations)
            faultLoop(op,
                      [tear](MemoryFileSystem& fs) { fs.loseUnsyncedWritesTearingTheLast(tear); });
    }
}

}  // namespace
}  // namespace tavrin::reliability
