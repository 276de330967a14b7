// Records read as a walk in date order reads them: on in record order, now and then a row a
// little ahead (registered late) or far off (undated), in a table of many read-ahead blocks.
// Every read gives its own record, and a row another user changed ahead of the walk is read as
// it is after a refresh.
#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "engine/dbf/dbf_file.h"
#include "engine/fs/memory_file_system.h"
#include "support/feed_log_columns.h"

namespace tavrin::engine {
namespace {

constexpr std::uint32_t kRows = 60000;
constexpr std::size_t kKarnr = 1;

class ReadAhead : public ::testing::Test {
protected:
    void SetUp() override {
        fs.createDirectories("d");
        DbfFile::create(fs, "d/for.dbf", support::feedLogColumns());
        DbfFile dbf(fs, "d/for.dbf");
        std::vector<std::uint8_t> records;
        for (std::uint32_t recno = 1; recno <= kRows; ++recno) {
            const Record r = row(dbf, recno, "r");
            records.insert(records.end(), r.bytes().begin(), r.bytes().end());
        }
        auto appending = dbf.beginAppend();
        appending.writeRecords(records);
        appending.commit();
    }
    static Record row(const DbfFile& dbf, std::uint32_t recno, const std::string& mark) {
        Record r = dbf.blankRecord();
        r.set(kKarnr, mark + std::to_string(recno % 1000));
        return r;
    }
    static std::string karnr(const Record& r) { return std::get<std::string>(r.get(kKarnr)); }

    MemoryFileSystem fs;
};

TEST_F(ReadAhead, AWalkWithRowsAheadAndFarOffReadsEachRowItself) {
    DbfFile dbf(fs, "d/for.dbf");
    std::uint64_t state = 7;
    auto random = [&](std::uint32_t below) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>((state >> 33) % below);
    };
    auto expectRow = [&](std::uint32_t recno) {
        ASSERT_EQ(karnr(dbf.readRecord(recno)), "r" + std::to_string(recno % 1000)) << recno;
    };
    for (std::uint32_t recno = 1; recno <= kRows; ++recno) {
        expectRow(recno);
        if (random(30) == 0) expectRow(std::min(kRows, recno + 1 + random(3000)));  // late
        if (random(500) == 0) expectRow(1 + random(kRows));                         // undated
    }
}

// Many records at once, as the rows ahead of a walk ask for them: runs of records that follow
// each other (across the blocks' ends), broken by a row ahead or far off, with and without a
// record locked among them (read alone, as it is under the lock).
TEST_F(ReadAhead, ManyRecordsAtOnceEachGetTheirOwnBytesAndNumber) {
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "a record locked" : "no lock");
        DbfFile dbf(fs, "d/for.dbf");
        DbfFile theirs(fs, "d/for.dbf");
        const std::uint32_t lockedRecno = 1500;
        if (locked) {
            dbf.readRecord(lockedRecno);  // kept from before the write
            theirs.writeRecord(lockedRecno, row(theirs, lockedRecno, "n"));
            dbf.lockRecord(lockedRecno);
        }
        std::uint64_t state = 11;
        auto random = [&](std::uint32_t below) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            return static_cast<std::uint32_t>((state >> 33) % below);
        };
        std::vector<std::uint32_t> recnos;
        for (std::uint32_t recno = 1; recno <= kRows; ++recno) {
            recnos.push_back(recno);
            if (random(40) == 0) recnos.push_back(std::min(kRows, recno + 1 + random(3000)));
            if (random(700) == 0) recnos.push_back(1 + random(kRows));
        }
        std::vector<Record> rows(256, dbf.blankRecord());
        for (std::size_t at = 0; at < recnos.size(); at += rows.size()) {
            const auto some = std::span<const std::uint32_t>(recnos).subspan(
                at, std::min(rows.size(), recnos.size() - at));
            dbf.readRecordsInto(some, rows);
            for (std::size_t i = 0; i < some.size(); ++i) {
                const std::uint32_t recno = some[i];
                const std::string mark = locked && recno == lockedRecno ? "n" : "r";
                ASSERT_EQ(rows[i].recno(), recno);
                ASSERT_EQ(karnr(rows[i]), mark + std::to_string(recno % 1000)) << recno;
            }
        }
        if (locked) dbf.unlockRecord(lockedRecno);
    }
}

TEST_F(ReadAhead, ARowChangedAheadOfTheWalkIsReadAsItIsAfterARefresh) {
    DbfFile mine(fs, "d/for.dbf");
    DbfFile theirs(fs, "d/for.dbf");
    for (std::uint32_t recno = 1; recno <= 20000; ++recno) mine.readRecord(recno);
    const std::uint32_t ahead = 21000;  // within the walk's block by now
    mine.readRecord(ahead);
    theirs.writeRecord(ahead, row(theirs, ahead, "n"));
    mine.refreshHeader();
    EXPECT_EQ(karnr(mine.readRecord(ahead)), "n" + std::to_string(ahead % 1000));
    EXPECT_EQ(karnr(mine.readRecord(20001)), "r" + std::to_string(20001 % 1000));
}

}  // namespace
}  // namespace tavrin::engine
