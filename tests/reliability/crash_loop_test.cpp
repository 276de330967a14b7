// The crash loop, on real files: a child process adds rows to the feeding log
// as the window does (Insert, fields, Post) and prints each row's number once
// Post has returned; it is killed with SIGKILL at a random moment, fifty times
// over. After each kill every printed row must be in the log as the DATO tag
// shows it, once the log has been opened again, and `check` must then pass.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <set>
#include <thread>

#include "engine/date.h"
#include "engine/maintenance.h"
#include "log/feed_log.h"
#include "reliability/log_files.h"

namespace tavrin::reliability {
namespace {

constexpr int kKills = 50;
constexpr int kRowsPerRun = 100000;  // row numbers of run k start at k * kRowsPerRun

// Adds rows until killed, writing "<number>\n" to `out` after each Post.
[[noreturn]] void addRowsUntilKilled(const std::string& directory, int run, int out) {
    try {
        log::FeedLog feedLog;
        feedLog.setFixedDirectory(QString::fromStdString(directory));
        feedLog.open();
        for (int i = 1; i < kRowsPerRun; ++i) {
            const int number = run * kRowsPerRun + i;
            feedLog.fortable.Insert();
            feedLog.fortableDATO.SetAsDateTime(engine::toDateTime(spreadDate(number)));
            feedLog.fortableKARNR.SetAsString(QString::number(run % 10));
            feedLog.fortableFORMENGDE.SetAsFloat(i);
            feedLog.fortableNR.SetAsFloat(number);
            feedLog.fortable.Post();
            char line[16];
            int n = std::snprintf(line, sizeof line, "%d\n", number);
            if (::write(out, line, static_cast<std::size_t>(n)) != n) ::_exit(4);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "child: %s\n", e.what());
        ::_exit(3);
    }
    ::_exit(0);
}

// Reads whole lines from `in` until the pipe closes; calls onLine for each.
template <typename F>
void readLines(int in, std::string& pending, F&& onLine, bool untilClosed) {
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n <= 0) return;
        pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            onLine(std::stoi(pending.substr(0, end)));
            pending.erase(0, end + 1);
        }
        if (!untilClosed) return;
    }
}

TEST(CrashLoop, EveryRowWhosePostReturnedSurvivesAKill) {
    TempDirectory dir("tavrin-crash");
    createLogWithRows(engine::realFileSystem(), dir.string(), 30);
    const std::string table = dir.file("for.dbf");
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pause(0, 12000);  // microseconds after the first row

    std::set<int> printed;
    for (int run = 1; run <= kKills; ++run) {
        SCOPED_TRACE("kill " + std::to_string(run));
        int pipe[2];
        ASSERT_EQ(::pipe(pipe), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipe[0]);
            addRowsUntilKilled(dir.string(), run, pipe[1]);
        }
        ::close(pipe[1]);
        std::string pending;
        auto note = [&](int number) { printed.insert(number); };
        readLines(pipe[0], pending, note, false);  // the child is writing rows
        std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        readLines(pipe[0], pending, note, true);
        ::close(pipe[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself, status " << status;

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
