// Shared use on real files, one process per user: four processes adding rows to one log at the
// same moment lose none and leave a sound index; a user who edits a row another user is editing
// is told it is locked, and neither user's change is lost (durability rules D5 and D10).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "engine/error.h"
#include "engine/maintenance.h"
#include "log/feed_log.h"
#include "reliability/log_files.h"
#include "support/child_role.h"

namespace tavrin::reliability {
namespace {

constexpr int kWriters = 4;
constexpr int kRowsEach = 2000;

// A child (args: path, writer, ready signal, go signal): opens the log, says so, and adds
// kRowsEach rows numbered writer * 10000 + i once told to go. A post refused because another user
// holds the table's lock is posted again, as a user would; nothing was written then.
TAVRIN_CHILD_ROLE(AddRows) {
    const int writer = std::stoi(args.at(1));
    try {
        auto table = engine::Table::open(engine::realFileSystem(), args.at(0));
        support::raiseSignal(args.at(2));
        if (!support::waitForSignal(args.at(3))) return 2;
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
        return 1;
    }
    return 0;
}

TEST(SharedUse, FourProcessesAddingAtOnceGiveEveryRowOnceAndASoundIndex) {
    TempDirectory dir("tavrin-shared");
    const std::string path = createLogWithRows(engine::realFileSystem(), dir.string(), 0);
    const std::string go = dir.file("go");
    std::vector<support::ChildProcess> writers;
    for (int w = 1; w <= kWriters; ++w)
        writers.push_back(support::startChild(
            "AddRows", {path, std::to_string(w), dir.file("ready-" + std::to_string(w)), go}));
    // Go only once every writer has the log open. Opening reads the index under its lock, which
    // writers already adding rows hold nearly all the time: on a busy machine a late opener waited
    // in vain and gave up ("Indeksen er låst av en annen bruker.") before adding a row.
    int opened = 0;
    for (int w = 1; w <= kWriters; ++w)
        if (support::waitForSignal(dir.file("ready-" + std::to_string(w)), std::chrono::minutes(2)))
            ++opened;
    support::raiseSignal(go);  // also when one died while opening: the others end
    for (auto& writer : writers) EXPECT_EQ(writer.wait(), 0);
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

// A child (args: directory, ready signal, go signal): holds the first row in edit, says so, and
// when told writes 77 into FORMENGDE and posts it.
TAVRIN_CHILD_ROLE(EditFirstRowUntilTold) {
    try {
        log::FeedLog feedLog;
        feedLog.setFixedDirectory(QString::fromStdString(args.at(0)));
        feedLog.open();
        feedLog.fortable.First();
        feedLog.fortable.Edit();
        support::raiseSignal(args.at(1));
        if (!support::waitForSignal(args.at(2))) return 2;
        feedLog.fortableFORMENGDE.SetAsFloat(77);
        feedLog.fortable.Post();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "other user: %s\n", e.what());
        return 1;
    }
    return 0;
}

TEST(SharedUse, EditingARowAnotherUserHoldsIsRefusedAndLosesNothing) {
    TempDirectory dir("tavrin-shared");
    createLogWithRows(engine::realFileSystem(), dir.string(), 3);
    const std::string ready = dir.file("ready"), go = dir.file("go");
    auto other = support::startChild("EditFirstRowUntilTold", {dir.string(), ready, go});
    ASSERT_TRUE(support::waitForSignal(ready));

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

    support::raiseSignal(go);
    ASSERT_EQ(other.wait(), 0);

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
}

}  // namespace
}  // namespace tavrin::reliability
