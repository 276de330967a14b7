// Shared use on real files, one process per user: four processes adding rows to one log at the
// same moment lose none and leave a sound index; a user who edits a row another user is editing
// is told it is locked, and neither user's change is lost.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "engine/error.h"
#include "engine/maintenance.h"
#include "log/feed_log.h"
#include "reliability/log_files.h"

namespace tavrin::reliability {
namespace {

constexpr int kWriters = 4;
constexpr int kRowsEach = 2000;

// Opens the log, says so on `ready`, and adds kRowsEach rows numbered writer * 10000 + i once
// `start` says go. A post refused because another user holds the table's lock is posted again,
// as a user would; nothing was written then.
[[noreturn]] void addRows(const std::string& path, int writer, int ready, int start) {
    int status = 0;
    try {
        auto table = engine::Table::open(engine::realFileSystem(), path);
        if (::write(ready, "r", 1) != 1) ::_exit(2);
        ::close(ready);
        char go = 0;
        if (::read(start, &go, 1) != 1) ::_exit(2);
        for (int i = 1; i <= kRowsEach; ++i) {
            engine::Record row =
                feedingRow(*table, writer * 10000 + i, spreadDate(i * 31 + writer));
            for (;;) {
                try {
                    table->append(row);
                    break;
                } catch (const engine::EngineError& e) {
                    if (e.kind() != engine::ErrorKind::Locked) throw;
                }
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "writer %d: %s\n", writer, e.what());
        status = 1;
    }
    ::_exit(status);
}

TEST(SharedUse, FourProcessesAddingAtOnceGiveEveryRowOnceAndASoundIndex) {
    TempDirectory dir("tavrin-shared");
    const std::string path = createLogWithRows(engine::realFileSystem(), dir.string(), 0);
    int ready[2], start[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> writers;
    for (int w = 1; w <= kWriters; ++w) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(ready[0]);
            ::close(start[1]);
            addRows(path, w, ready[1], start[0]);
        }
        writers.push_back(pid);
    }
    ::close(ready[1]);
    // Go only once every writer has the log open. Opening reads the index under its lock, which
    // writers already adding rows hold nearly all the time: on a busy machine a late opener waited
    // in vain and gave up ("Indeksen er låst av en annen bruker.") before adding a row.
    int opened = 0;
    for (char r = 0; opened < kWriters && ::read(ready[0], &r, 1) == 1;) ++opened;
    if (opened == kWriters) {
        EXPECT_EQ(::write(start[1], "gggg", kWriters), kWriters);
    }
    ::close(start[1]);  // a writer still waiting for go, when one died while opening, ends
    for (pid_t pid : writers) {
        int status = -1;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    ::close(ready[0]);
    ::close(start[0]);
    ASSERT_EQ(opened, kWriters) << "a writer did not get the log open";

    auto table = engine::Table::open(engine::realFileSystem(), path);
    EXPECT_EQ(table->recordCount(), static_cast<std::uint32_t>(kWriters * kRowsEach));
    std::vector<int> numbers = shownNumbers(*table);
    std::set<int> distinct(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers.size(), static_cast<std::size_t>(kWriters * kRowsEach));
    EXPECT_EQ(distinct.size(), numbers.size());
    for (int w = 1; w <= kWriters; ++w) {
        EXPECT_TRUE(distinct.count(w * 10000 + 1));
        EXPECT_TRUE(distinct.count(w * 10000 + kRowsEach));
    }
    table.reset();
    engine::CheckReport report = engine::checkTable(engine::realFileSystem(), path);
    EXPECT_TRUE(report.faults.empty()) << faultText(report);
}

// Holds the first row in edit until told, then writes 77 into FORMENGDE and posts it.
[[noreturn]] void editFirstRowUntilTold(const std::string& directory, int ready, int go) {
    try {
        log::FeedLog feedLog;
        feedLog.setFixedDirectory(QString::fromStdString(directory));
        feedLog.open();
        feedLog.fortable.First();
        feedLog.fortable.Edit();
        if (::write(ready, "r", 1) != 1) ::_exit(2);
        char c = 0;
        if (::read(go, &c, 1) != 1) ::_exit(2);
        feedLog.fortableFORMENGDE.SetAsFloat(77);
        feedLog.fortable.Post();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "other user: %s\n", e.what());
        ::_exit(1);
    }
    ::_exit(0);
}

TEST(SharedUse, EditingARowAnotherUserHoldsIsRefusedAndLosesNothing) {
    TempDirectory dir("tavrin-shared");
    createLogWithRows(engine::realFileSystem(), dir.string(), 3);
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) editFirstRowUntilTold(dir.string(), ready[1], go[0]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);

    log::FeedLog feedLog;
    feedLog.setFixedDirectory(QString::fromStdString(dir.string()));
    feedLog.open();
    feedLog.fortable.First();
    const QString tank = feedLog.fortableKARNR.AsString();
    try {
        feedLog.fortable.Edit();
        ADD_FAILURE() << "the row another user holds went into edit";
    } catch (const platform::EDatabaseError& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("Posten er låst av en annen bruker."));
    }
    EXPECT_EQ(feedLog.fortable.State(), platform::TDataSetState::dsBrowse);

    ASSERT_EQ(::write(go[1], "g", 1), 1);
    int status = -1;
    ASSERT_EQ(::waitpid(other, &status, 0), other);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    // Now the row is free: the edit sees the other user's change and adds its own.
    feedLog.fortable.Edit();
    EXPECT_EQ(feedLog.fortableFORMENGDE.AsFloat(), 77);
    feedLog.fortableKARNR.SetAsString(QStringLiteral("9"));
    feedLog.fortable.Post();
    feedLog.close();

    log::FeedLog again;
    again.setFixedDirectory(QString::fromStdString(dir.string()));
    again.open();
    again.fortable.First();
    EXPECT_EQ(again.fortableFORMENGDE.AsFloat(), 77);
    EXPECT_EQ(again.fortableKARNR.AsString(), QStringLiteral("9"));
    EXPECT_NE(tank, QStringLiteral("9"));
    for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
}

}  // namespace
}  // namespace tavrin::reliability
