// A post either happens or it does not. The window's post of a new row and of an edited one is
// run with the 1st, 2nd, 3rd ... call to the index failing, and each failure is followed by the
// user's retry (F3 again, the row still in edit as typed): the log then holds each row exactly
// once, in date order, and `check` finds nothing. When the disk refuses the undo as well, the
// error says that the row is stored without its index entry, the grid stands on the row, and the
// next opening mends the index. Durability rules U1 (a post happens or it does not), U2 (the
// index decides whether it stood) and U3 (an undo the disk refuses), with D11.
#include <gtest/gtest.h>

#include "engine/error.h"
#include "engine/fs/memory_file_system.h"
#include "log/feed_log.h"
#include "platform/data/database_error.h"
#include "reliability/log_files.h"

namespace tavrin::reliability {
namespace {

using engine::MemoryFileSystem;
using platform::TDataSetState;

struct Post {
    const char* name;
    int rowsBefore;  // 84 fill the root leaf; 300 make a tree of three levels
    bool edit;       // else a new row
};

const Post kPosts[] = {
    {"new row into a leaf with room", 20, false},
    {"new row that splits the root", 84, false},
    {"new row that splits a leaf", 300, false},
    {"edit that moves a row", 300, true},
};

// Starts the row the user types: a new one dated 2010-06-15 with NR 5000, or record 5 moved to
// 2031-03-03 with NR 5000.
void startRow(log::FeedLog& log, bool edit) {
    platform::TTable& t = log.fortable;
    if (edit) {
        t.First();
        while (!t.Eof() && log.fortableNR.AsFloat() != 5) t.Next();
        ASSERT_FALSE(t.Eof());
        t.Edit();
    } else {
        t.Insert();
    }
    log.fortableDATO.SetAsDateTime(
        platform::DateToDateTime(edit ? engine::Date{2031, 3, 3} : engine::Date{2010, 6, 15}));
    log.fortableNR.SetAsFloat(5000);
    log.fortableKARNR.SetAsString("K9");
}

// The numbers (NR) of the rows in date order, and how often 5000 is among them.
int copiesOf5000(MemoryFileSystem& fs) {
    auto table = engine::Table::open(fs, kTable);
    int copies = 0;
    for (int nr : shownNumbers(*table)) copies += nr == 5000;
    return copies;
}

TEST(PostRetry, EveryFailingIndexCallFollowedByARetryStoresTheRowOnce) {
    for (const Post& post : kPosts) {
        SCOPED_TRACE(post.name);
        const LogBytes before = logWithRows(post.rowsBefore);
        bool ranThrough = false;
        int failures = 0;
        for (std::uint64_t n = 1; !ranThrough && n < 500; ++n) {
            SCOPED_TRACE("index call " + std::to_string(n) + " fails");
            MemoryFileSystem fs;
            fs.put(kTable, before.dbf);
            fs.put(kIndex, before.mdx);
            {
                Window window(fs);
                log::FeedLog& log = window.log;
                startRow(log, post.edit);
                fs.failOnCallTo(kIndex, n);
                try {
                    log.fortable.Post();
                    ranThrough = true;
                } catch (const platform::EDatabaseError& e) {
                    ++failures;
                    EXPECT_FALSE(e.Message().isEmpty());
                    // The table is as it was: the row is still in edit with what was typed.
                    ASSERT_EQ(log.fortable.State(),
                              post.edit ? TDataSetState::dsEdit : TDataSetState::dsInsert)
                        << e.Message().toStdString();
                    EXPECT_EQ(log.fortableNR.AsFloat(), 5000);
                    EXPECT_EQ(log.fortableKARNR.AsString(), "K9");
                }
                fs.failOnCall(0);
                if (!ranThrough) log.fortable.Post();  // F3 again
                EXPECT_EQ(log.fortable.State(), TDataSetState::dsBrowse);
            }
            EXPECT_EQ(copiesOf5000(fs), 1);
            engine::CheckReport report = engine::checkTable(fs, kTable);
            EXPECT_TRUE(report.faults.empty()) << faultText(report);
            EXPECT_EQ(report.rows,
                      static_cast<std::uint32_t>(post.rowsBefore + (post.edit ? 0 : 1)));
            if (::testing::Test::HasFailure()) return;
        }
        EXPECT_TRUE(ranThrough);
        EXPECT_GT(failures, 0);
    }
}

TEST(PostRetry, AnUndoTheDiskRefusesSaysTheRowIsStoredAndTheNextOpeningMendsTheIndex) {
    const LogBytes before = logWithRows(20);
    int storedWithoutIndex = 0;
    for (std::uint64_t n = 1; n < 40; ++n) {
        SCOPED_TRACE("index call " + std::to_string(n) + " fails, and every call after it");
        MemoryFileSystem fs;
        fs.put(kTable, before.dbf);
        fs.put(kIndex, before.mdx);
        bool posted = false, stored = false;
        {
            Window window(fs);
            log::FeedLog& log = window.log;
            startRow(log, false);
            fs.failOnCallTo(kIndex, n, /*andAfter=*/true);
            try {
                log.fortable.Post();
                posted = true;
            } catch (const platform::EDatabaseError& e) {
                if (e.EngineFault() == engine::Fault::AppendNotIndexed) {
                    ++storedWithoutIndex;
                    // The row is in the table: posting it again would store it twice.
                    EXPECT_EQ(log.fortable.State(), TDataSetState::dsBrowse);
                }
            }
            // Browse: the row was stored (and then perhaps not shown); insert: nothing was.
            stored = log.fortable.State() == TDataSetState::dsBrowse;
            fs.failOnCall(0);
            if (posted) break;
        }
        {
            Window window(fs);  // the next opening
        }
        engine::CheckReport report = engine::checkTable(fs, kTable);
        EXPECT_TRUE(report.faults.empty()) << faultText(report);
        EXPECT_EQ(copiesOf5000(fs), stored ? 1 : 0);
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(storedWithoutIndex, 0);
}

// An edit stored in the table whose index entry the disk would neither write nor let be undone:
// the error says so, and the dataset goes on as after a post, on the row as stored (it is no
// longer in edit: nothing typed is lost); once the disk is back the next move puts the index
// right (the entry moved from the old keys, not a second one). An edit that was undone stays in
// edit as typed, and saving it again stores it once.
TEST(PostRetry, AnEditStoredWithoutItsIndexEntryIsShownAndItsEntryPutRight) {
    const LogBytes before = logWithRows(300);
    int storedWithoutIndex = 0, undone = 0;
    for (std::uint64_t n = 1; n < 60; ++n) {
        SCOPED_TRACE("index call " + std::to_string(n) + " fails, and every call after it");
        MemoryFileSystem fs;
        fs.put(kTable, before.dbf);
        fs.put(kIndex, before.mdx);
        bool posted = false;
        {
            Window window(fs);
            log::FeedLog& log = window.log;
            startRow(log, true);
            fs.failOnCallTo(kIndex, n, /*andAfter=*/true);
            try {
                log.fortable.Post();
                posted = true;
            } catch (const platform::EDatabaseError& e) {
                if (e.EngineFault() == engine::Fault::EditNotIndexed) {
                    ++storedWithoutIndex;
                    EXPECT_EQ(log.fortable.State(), TDataSetState::dsBrowse);
                    EXPECT_EQ(log.fortableNR.AsFloat(), 5000);
                }
            }
            fs.failOnCall(0);
            // Browse after an error: the edit is stored, and what failed after it was standing
            // on it again (or its index entry).
            if (!posted && log.fortable.State() != TDataSetState::dsBrowse) {
                ++undone;
                ASSERT_EQ(log.fortable.State(), TDataSetState::dsEdit);
                EXPECT_EQ(log.fortableNR.AsFloat(), 5000);
                log.fortable.Post();  // F3 again
            }
            EXPECT_EQ(log.fortable.State(), TDataSetState::dsBrowse);
            log.fortable.Last();
        }
        engine::CheckReport report = engine::checkTable(fs, kTable);
        EXPECT_TRUE(report.faults.empty()) << faultText(report);
        EXPECT_EQ(copiesOf5000(fs), 1);
        if (::testing::Test::HasFailure() || posted) break;
    }
    EXPECT_GT(storedWithoutIndex, 0);
    EXPECT_GT(undone, 0);
}

}  // namespace
}  // namespace tavrin::reliability
