// The crash loop, on real files: a child process adds rows to the feeding log
// as the window does (Insert, fields, Post) and prints each row's number once
// Post has returned; it is killed (SIGKILL, TerminateProcess) at a random moment,
// fifty times over. After each kill every printed row must be in the log as the DATO tag
// shows it, once the log has been opened again, and `check` must then pass (durability rules D1,
// D5 and D11).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <set>
#include <thread>

#include "engine/date.h"
#include "engine/maintenance.h"
#include "log/feed_log.h"
#include "reliability/log_files.h"
#include "support/child_role.h"
#include "support/files.h"

namespace tavrin::reliability {
namespace {

constexpr int kKills = 50;
constexpr int kRowsPerRun = 100000;  // row numbers of run k start at k * kRowsPerRun

// A child (args: directory, run): adds rows until killed, printing "<number>\n" after each Post.
TAVRIN_CHILD_ROLE(AddRowsUntilKilled) {
    const int run = std::stoi(args.at(1));
    try {
        log::FeedLog feedLog;
        feedLog.setFixedDirectory(QString::fromStdString(args.at(0)));
        feedLog.open();
        for (int i = 1; i < kRowsPerRun; ++i) {
            const int number = run * kRowsPerRun + i;
            feedLog.fortable.Insert();
            feedLog.fortableDATO.SetAsDateTime(engine::toDateTime(spreadDate(number)));
            feedLog.fortableKARNR.SetAsString(QString::number(run % 10));
            feedLog.fortableFORMENGDE.SetAsFloat(i);
            feedLog.fortableNR.SetAsFloat(number);
            feedLog.fortable.Post();
            // Out of the process before the next row: what a kill leaves is the system's.
            if (std::printf("%d\n", number) < 0 || std::fflush(stdout) != 0) return 4;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "child: %s\n", e.what());
        return 3;
    }
    return 0;
}

// The numbers on the whole lines of `text`.
std::vector<int> printedNumbers(const std::string& text) {
    std::vector<int> numbers;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1)
        numbers.push_back(std::stoi(text.substr(start, end - start)));
    return numbers;
}

bool hasWholeLine(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec) &&
           support::readFile(path).find('\n') != std::string::npos;
}

TEST(CrashLoop, EveryRowWhosePostReturnedSurvivesAKill) {
    TempDirectory dir("tavrin-crash");
    createLogWithRows(engine::realFileSystem(), dir.string(), 30);
    const std::string table = dir.file("for.dbf");
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Microseconds after the first row: a few posts' time, so that kills fall on every step of a
    // post. (A post under wine takes several times as long.)
#ifdef _WIN32
    std::uniform_int_distribution<int> pause(0, 48000);
#else
    std::uniform_int_distribution<int> pause(0, 12000);
#endif

    std::set<int> printed;
    for (int run = 1; run <= kKills; ++run) {
        SCOPED_TRACE("kill " + std::to_string(run));
        const std::string out = dir.file("printed-" + std::to_string(run));
        auto child =
            support::startChild("AddRowsUntilKilled", {dir.string(), std::to_string(run)}, out);
        // Until the child is writing rows (or has stopped, which its status below tells).
        for (auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
             !hasWholeLine(out) && std::chrono::steady_clock::now() < giveUp;)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        child.kill();
        const int status = child.wait();
        for (int number : printedNumbers(support::readFile(out))) printed.insert(number);
        ASSERT_EQ(status, -1) << "the child stopped by itself";

        std::set<int> shown;
        {
            auto log = engine::Table::open(engine::realFileSystem(), table);
            for (int number : shownNumbers(*log)) shown.insert(number);
        }
        for (int number : printed) ASSERT_TRUE(shown.count(number)) << "row " << number << " lost";
        engine::CheckReport report = engine::checkTable(engine::realFileSystem(), table);
        ASSERT_TRUE(report.faults.empty()) << faultText(report);
    }
    EXPECT_GT(printed.size(), static_cast<std::size_t>(kKills));
}

}  // namespace
}  // namespace tavrin::reliability
