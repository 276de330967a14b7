// An append or a key change that meets a failing disk at each of its I/O calls in turn, followed
// by a power loss: the error is clear, and what the disk kept is a sound index over a table that
// holds the rows it says it holds. At worst the record is written and its index entry is not yet:
// the new row is missing from the index, or the changed row still has its old key there.
// Durability rules D7 to D9.
#include <gtest/gtest.h>

#include "engine/error.h"
#include "engine/maintenance.h"
#include "table_fixture.h"

namespace tavrin::engine {
namespace {

class TableFaults : public ::testing::TestWithParam<bool> {};  // true: append, false: update

TEST_P(TableFaults, WriteFailingAtAnyCallThenPowerLossLeavesASoundIndex) {
    MemoryFileSystem base;
    base.createDirectories("d");
    testing::createFeedingLog(base, "d/for.dbf");
    {
        auto table = Table::open(base, "d/for.dbf");
        for (int i = 0; i < 84; ++i) {  // one full leaf: the next append splits it
            auto r = table->blankRecord();
            r.set(0, fromJulianDay(toJulianDay({2024, 1, 1}) + i));
            table->append(r);
        }
    }
    const auto dbf = base.contents("d/for.dbf");
    const auto mdx = base.contents("d/for.mdx");
    bool succeeded = false;
    int missingOnly = 0;
    for (std::uint64_t n = 1; !succeeded && n < 200; ++n) {
        SCOPED_TRACE("failing call " + std::to_string(n));
        MemoryFileSystem fs;
        fs.createDirectories("d");
        fs.put("d/for.dbf", dbf);
        fs.put("d/for.mdx", mdx);
        try {
            auto table = Table::open(fs, "d/for.dbf");
            auto r = GetParam() ? table->blankRecord() : table->read(1);
            r.set(0, Date{2024, 2, 1});
            fs.resetCalls();
            fs.failOnCall(n);
            if (GetParam())
                table->append(r);
            else
                table->update(1, r);
            succeeded = true;
        } catch (const EngineError& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Io) << e.what();
        }
        fs.failOnCall(0);
        fs.loseUnsyncedWrites();
        auto report = checkTable(fs, "d/for.dbf");
        const char* window = GetParam() ? "1 poster mangler" : "post 1 stemmer ikke";
        if (report.faults.size() == 1 && report.faults[0].find(window) != std::string::npos)
            ++missingOnly;
        else
            EXPECT_TRUE(report.faults.empty()) << report.faults.front();
        EXPECT_TRUE(report.rows == 84 || report.rows == 85);
        // Opening the table for writing puts a newest record the index missed right.
        if (GetParam()) Table::open(fs, "d/for.dbf");
        report = checkTable(fs, "d/for.dbf");
        EXPECT_TRUE(report.faults.empty() || !GetParam()) << report.faults.front();
    }
    EXPECT_TRUE(succeeded);
    RecordProperty("writesLeavingTheIndexBehind", missingOnly);
}

INSTANTIATE_TEST_SUITE_P(AppendAndUpdate, TableFaults, ::testing::Bool());

// An append that fails puts back what the file held past its count, however far that reached: the
// end-of-file mark alone, part of a record, or records a writer left there before it died (the
// slot's bytes and the file's length are learnt by the read that brings the last record).
TEST(TableFaultTail, AFailedAppendLeavesTheFileAsItWasPastItsCount) {
    MemoryFileSystem base;
    base.createDirectories("d");
    testing::createFeedingLog(base, "d/for.dbf");
    {
        auto table = Table::open(base, "d/for.dbf");
        for (int i = 0; i < 5; ++i) table->append(table->blankRecord());
    }
    const std::size_t recordLength = Table::open(base, "d/for.dbf")->blankRecord().bytes().size();
    for (std::size_t tail : {std::size_t{0}, std::size_t{10}, recordLength, 3 * recordLength + 1}) {
        SCOPED_TRACE("bytes past the mark: " + std::to_string(tail));
        std::vector<std::uint8_t> dbf = base.contents("d/for.dbf");
        dbf.insert(dbf.end(), tail, 'x');
        bool succeeded = false;
        for (std::uint64_t n = 1; !succeeded && n < 40; ++n) {
            MemoryFileSystem fs;
            fs.createDirectories("d");
            fs.put("d/for.dbf", dbf);
            fs.put("d/for.mdx", base.contents("d/for.mdx"));
            auto table = Table::open(fs, "d/for.dbf");
            auto r = table->blankRecord();
            r.set(0, Date{2024, 2, 1});
            fs.failOnWrite(n, MemoryFileSystem::WriteFault::IoError);
            try {
                table->append(r);
                succeeded = true;
            } catch (const StoredWithoutIndexError&) {
            } catch (const EngineError& e) {
                EXPECT_TRUE(fs.contents("d/for.dbf") == dbf) << "failing write " << n << ": "
                                                             << e.what();
            }
        }
        EXPECT_TRUE(succeeded);
    }
}

}  // namespace
}  // namespace tavrin::engine
