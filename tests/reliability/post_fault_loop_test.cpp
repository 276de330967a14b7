// Every write and sync a post makes (a new row, an edit, a delete) fails in turn, once or from
// there on, as a full disk (ENOSPC), a disk error (EIO) or a write the disk cut short would fail
// it. After each failure the log is the old one or the new one, as the next opening shows it;
// the user's retry (F3 again while the row is in edit, the next move when it was stored) stores
// the row once, and `check` passes, after the `reindex` that a message asked for. Durability
// rules U1 to U3 and U6, and D13 for an edit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>

#include "engine/error.h"
#include "engine/fs/little_endian.h"
#include "engine/fs/memory_file_system.h"
#include "engine/maintenance.h"
#include "log/feed_log.h"
#include "platform/data/database_error.h"
#include "reliability/log_files.h"

namespace tavrin::reliability {
namespace {

using engine::MemoryFileSystem;
using platform::TDataSetState;
using WriteFault = MemoryFileSystem::WriteFault;

enum class Kind { NewRow, Edit, Delete };

struct Post {
    const char* name;
    int rowsBefore;  // 84 fill the root leaf, rewritten in place; 300 make a tree of three levels
    Kind kind;
};

void PrintTo(const Post& post, std::ostream* out) { *out << post.name; }

const Post kPosts[] = {
    {"new row into a root leaf of many rows", 60, Kind::NewRow},
    {"new row that splits the root", 84, Kind::NewRow},
    {"new row that splits a leaf", 300, Kind::NewRow},
    {"edit that moves a row within a full root leaf", 84, Kind::Edit},
    {"edit that moves a row to another leaf", 300, Kind::Edit},
    {"delete", 300, Kind::Delete},
};

bool standOn(log::FeedLog& log, int nr) {
    platform::TTable& t = log.fortable;
    t.First();
    while (!t.Eof() && log.fortableNR.AsFloat() != nr) t.Next();
    return !t.Eof();
}

// What the user does: a new row dated 2010-06-15 with NR 5000; record 5 moved to 1990-01-01 with
// NR 5000; the row with NR 7 deleted. Up to the post (or the delete) itself.
void startRow(log::FeedLog& log, Kind kind) {
    platform::TTable& t = log.fortable;
    if (kind == Kind::Delete) {
        ASSERT_TRUE(standOn(log, 7));
        return;
    }
    if (kind == Kind::Edit) {
        ASSERT_TRUE(standOn(log, 5));
        t.Edit();
    } else {
        t.Insert();
    }
    log.fortableDATO.SetAsDateTime(platform::DateToDateTime(
        kind == Kind::Edit ? engine::Date{1990, 1, 1} : engine::Date{2010, 6, 15}));
    log.fortableNR.SetAsFloat(5000);
    log.fortableKARNR.SetAsString("K9");
}

void act(log::FeedLog& log, Kind kind) {
    if (kind == Kind::Delete)
        log.fortable.Delete();
    else
        log.fortable.Post();
}

// The user's retry once the disk is back: the row still in edit is posted again (F3); a row the
// error said was stored is left, and the next move puts its index entry right; a delete the
// grid still shows is done again.
void retry(log::FeedLog& log, Kind kind) {
    platform::TTable& t = log.fortable;
    if (kind == Kind::Delete) {
        if (standOn(log, 7)) t.Delete();
        return;
    }
    if (t.State() != TDataSetState::dsBrowse) {
        EXPECT_EQ(log.fortableNR.AsFloat(), 5000) << "what was typed is lost";
        t.Post();
    }
    t.Last();
}

// The rows as the next opening shows them (which puts the newest record's keys right), taken on
// a copy of the files, sorted: what the log holds, whatever the order its index gives.
std::vector<std::string> heldRows(const MemoryFileSystem& fs) {
    MemoryFileSystem copy;
    copy.put(kTable, fs.contents(kTable));
    copy.put(kIndex, fs.contents(kIndex));
    auto table = engine::Table::open(copy, kTable);
    std::vector<std::string> rows = shownRows(*table);
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::string faultName(WriteFault fault) {
    switch (fault) {
        case WriteFault::NoSpace:
            return "ENOSPC";
        case WriteFault::IoError:
            return "EIO";
        case WriteFault::ShortWrite:
            return "a short write";
    }
    return "";
}

class PostFaultLoop : public ::testing::TestWithParam<Post> {};

TEST_P(PostFaultLoop, EveryFailingWriteOrSyncLeavesTheOldOrTheNewLogAndTheRetryStoresOnce) {
    const Post& post = GetParam();
    const LogBytes before = logWithRows(post.rowsBefore);
    std::vector<std::string> oldRows, newRows;
    {
        MemoryFileSystem fs;
        load(fs, before);
        oldRows = heldRows(fs);
        {
            Window window(fs);
            startRow(window.log, post.kind);
            act(window.log, post.kind);
        }
        newRows = heldRows(fs);
        ASSERT_NE(oldRows, newRows);
    }
    for (WriteFault fault : {WriteFault::NoSpace, WriteFault::IoError, WriteFault::ShortWrite}) {
        for (bool andAfter : {false, true}) {
            SCOPED_TRACE(faultName(fault) + (andAfter ? ", and every write after it" : ", once"));
            bool ranThrough = false;
            int failures = 0;
            for (std::uint64_t n = 1; !ranThrough && n < 100; ++n) {
                SCOPED_TRACE("write or sync " + std::to_string(n) + " fails");
                MemoryFileSystem fs;
                load(fs, before);
                std::vector<std::string> messages;
                bool reindexAsked = false;
                {
                    Window window(fs);
                    log::FeedLog& log = window.log;
                    startRow(log, post.kind);
                    fs.failOnWrite(n, fault, andAfter);
                    try {
                        act(log, post.kind);
                        ranThrough = true;
                    } catch (const platform::EDatabaseError& e) {
                        ++failures;
                        messages.push_back(e.Message().toStdString());
                        EXPECT_FALSE(messages.back().empty());
                    }
                    fs.failOnWrite(0, fault);
                    // A record the disk cut short and refused to take back is neither row (no
                    // write in place can be made whole on a disk that refuses every write): the
                    // message says so, and the row stays in edit to be saved again.
                    bool tornRow = false;
                    for (const auto& m : messages) {
                        reindexAsked = reindexAsked || m.find("reindex") != std::string::npos;
                        tornRow = tornRow || m.find("bare delvis skrevet") != std::string::npos;
                    }
                    if (tornRow) {
                        EXPECT_TRUE(andAfter && fault == WriteFault::ShortWrite);
                        EXPECT_EQ(log.fortable.State(), TDataSetState::dsEdit);
                    }
                    if (!ranThrough) {
                        if (!reindexAsked && !tornRow) {
                            const std::vector<std::string> rows = heldRows(fs);
                            EXPECT_TRUE(rows == oldRows || rows == newRows)
                                << rows.size() << " rows; before " << oldRows.size() << ", after "
                                << newRows.size() << "; " << messages.back();
                        }
                        try {
                            retry(log, post.kind);
                        } catch (const platform::EDatabaseError& e) {
                            EXPECT_TRUE(reindexAsked)
                                << "the retry failed: " << e.Message().toStdString() << " after "
                                << messages.back();
                        }
                    }
                }
                if (reindexAsked) engine::reindexTable(fs, kTable);
                auto table = engine::Table::open(fs, kTable);
                const std::vector<int> numbers = shownNumbers(*table);
                table.reset();
                const auto copies = std::count(numbers.begin(), numbers.end(), 5000);
                const auto sevens = std::count(numbers.begin(), numbers.end(), 7);
                if (post.kind == Kind::Delete) {
                    EXPECT_EQ(sevens, 0);
                    EXPECT_EQ(numbers.size(), oldRows.size() - 1);
                } else {
                    EXPECT_EQ(copies, 1);
                    EXPECT_EQ(numbers.size(), newRows.size());
                }
                EXPECT_EQ(heldRows(fs), newRows);
                const engine::CheckReport report = engine::checkTable(fs, kTable);
                EXPECT_TRUE(report.faults.empty()) << faultText(report);
                if (::testing::Test::HasFailure()) {
                    for (const auto& m : messages) ADD_FAILURE() << "message: " << m;
                    return;
                }
            }
            EXPECT_TRUE(ranThrough);
            EXPECT_GT(failures, 1);
        }
    }
}

// Under the window, the table's own promise: a failed append stores nothing (the count, the end
// mark and the file's length as before, so that no other program counts a row either) unless its
// error says that the row is stored.
TEST(AppendFaultLoop, AFailedAppendStoresNothingUnlessItsErrorSaysTheRowIsStored) {
    const LogBytes before = logWithRows(20);
    int saidInIndex = 0;
    for (WriteFault fault : {WriteFault::NoSpace, WriteFault::IoError, WriteFault::ShortWrite}) {
        for (bool andAfter : {false, true}) {
            SCOPED_TRACE(faultName(fault) + (andAfter ? ", and every write after it" : ", once"));
            bool ranThrough = false;
            for (std::uint64_t n = 1; !ranThrough && n < 100; ++n) {
                SCOPED_TRACE("write or sync " + std::to_string(n) + " fails");
                MemoryFileSystem fs;
                load(fs, before);
                auto table = engine::Table::open(fs, kTable);
                const engine::Record row = feedingRow(*table, 5000, {2010, 6, 15});
                fs.failOnWrite(n, fault, andAfter);
                std::optional<std::uint32_t> stored;
                std::string message;
                try {
                    table->append(row);
                    ranThrough = true;
                } catch (const engine::StoredWithoutIndexError& e) {
                    stored = e.recno();
                    message = e.what();
                } catch (const engine::EngineError& e) {
                    message = e.what();
                }
                fs.failOnWrite(0, fault);
                const std::vector<std::uint8_t> dbf = fs.contents(kTable);
                const bool reindexAsked = message.find("reindex") != std::string::npos;
                if (stored) {
                    EXPECT_EQ(engine::get32(dbf, 4), 21u) << message;
                    // What the message says of the index is true: "not in the index" only when
                    // the row is missing from it, "in the index" only when every reader finds it.
                    MemoryFileSystem copy;
                    copy.put(kTable, dbf);
                    copy.put(kIndex, fs.contents(kIndex));
                    const engine::CheckReport now = engine::checkTable(copy, kTable);
                    if (message.find("ikke i indeksen") != std::string::npos) {
                        EXPECT_FALSE(now.faults.empty()) << message;
                        EXPECT_TRUE(onlyStaleIndex(now)) << faultText(now);
                    }
                    if (message.find("står i indeksen") != std::string::npos) {
                        ++saidInIndex;
                        EXPECT_TRUE(now.faults.empty()) << faultText(now) << message;
                    }
                    try {
                        table->indexStoredRecord(*stored);  // as the window's next move does
                    } catch (const engine::EngineError& e) {
                        EXPECT_TRUE(reindexAsked) << e.what() << " after " << message;
                    }
                } else if (!ranThrough) {
                    EXPECT_EQ(engine::get32(dbf, 4), 20u) << "counted: " << message;
                    if (!andAfter) {
                        EXPECT_EQ(dbf.size(), before.dbf.size())
                            << "left past the count: " << message;
                    }
                    table->append(row);  // the retry
                }
                table.reset();
                if (reindexAsked) engine::reindexTable(fs, kTable);
                table = engine::Table::open(fs, kTable);
                const std::vector<int> numbers = shownNumbers(*table);
                table.reset();
                EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 5000), 1) << message;
                const engine::CheckReport report = engine::checkTable(fs, kTable);
                EXPECT_TRUE(report.faults.empty()) << faultText(report) << message;
                if (::testing::Test::HasFailure()) return;
            }
            EXPECT_TRUE(ranThrough);
        }
    }
    EXPECT_GT(saidInIndex, 0) << "a failure after the key's own write";
}

INSTANTIATE_TEST_SUITE_P(Posts, PostFaultLoop, ::testing::ValuesIn(kPosts),
                         [](const ::testing::TestParamInfo<Post>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

}  // namespace
}  // namespace tavrin::reliability
