// The figures of the reading commands: a month's report and the whole log's export through
// fortable (as tavrin-tool runs them) against the feed sum of the same run, the full check
// against the floor, and tavrin-tool sum as a whole process against the floor as a process
// (bench/floor/), each process started and waited for.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "bench/attached_log.h"
#include "bench/benchmarks.h"
#include "engine/maintenance.h"
#include "log/feed_export.h"
#include "log/month_report.h"

extern char** environ;

namespace tavrin::bench {

namespace {

void reportMonth(benchmark::State& state, const LogUnderTest& log) {
    AttachedLog attached(log.directory, false);
    int registrations = 0;
    for (auto _ : state) {
        const log::MonthReport report = log::buildMonthReport(attached.log.fortable, 2024, 6);
        registrations = report.allTanks.registrations;
        benchmark::DoNotOptimize(report);
    }
    state.counters["rows"] = registrations;
}

void exportLog(benchmark::State& state, const LogUnderTest& log) {
    AttachedLog attached(log.directory, false);
    std::size_t bytes = 0;
    int rows = 0;
    for (auto _ : state) {
        bytes = 0;
        rows = log::exportFeedLog(attached.log.fortable, log::FeedFilter{},
                                  [&](const QByteArray& piece) { bytes += piece.size(); });
    }
    state.counters["rows"] = rows;
    state.counters["bytes"] = static_cast<double>(bytes);
}

void check(benchmark::State& state, const LogUnderTest& log) {
    for (auto _ : state) {
        const engine::CheckReport report =
            engine::checkTable(engine::realFileSystem(), log.directory + "/for.dbf");
        if (!report.faults.empty()) state.SkipWithError("check found faults in the log");
        benchmark::DoNotOptimize(report.rows);
    }
}

// Runs argv as a process with its output to /dev/null; throws unless it exits with status 0.
void runProcess(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) throw std::runtime_error("cannot start " + args[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(args[0] + " failed");
}

void process(benchmark::State& state, std::vector<std::string> args) {
    for (auto _ : state) {
        try {
            runProcess(args);
        } catch (const std::exception& e) {
            static std::string why;
            why = e.what();
            state.SkipWithError(why.c_str());
            return;
        }
    }
}

}  // namespace

void registerCommands(const LogUnderTest& log) {
    asFigure(benchmark::RegisterBenchmark(("report_month/" + log.rows).c_str(), reportMonth, log));
    asFigure(benchmark::RegisterBenchmark(("export/" + log.rows).c_str(), exportLog, log));
    const std::vector<std::string> sum = {TAVRIN_TOOL, "sum", log.directory, "01.01.1900",
                                          "31.12.2100"};
    asFigure(benchmark::RegisterBenchmark(("sum_process/" + log.rows).c_str(), process, sum));
    const std::vector<std::string> floor = {TAVRIN_FLOOR_SUM, log.directory};
    asFigure(benchmark::RegisterBenchmark(("floor_process/" + log.rows).c_str(), process, floor));
}

void registerCheck(const LogUnderTest& log) {
    asFigure(benchmark::RegisterBenchmark(("check/" + log.rows).c_str(), check, log));
}

}  // namespace tavrin::bench
