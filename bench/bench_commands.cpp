// The figures of the reading commands: a month's report through fortable (as tavrin-tool runs
// it) against the feed sum of the same run; the whole log's export through fortable against a
// plain loop that writes the same bytes (floor_text.h), and `tavrin-tool dump` as a process
// against that loop's dump as one; the full check against a plain loop that reads both files as
// check must (floor_check.h); tavrin-tool sum as a whole process against the floor as a process
// (bench/floor/); the tool's start (--version, and sum over 1,000 rows) against a program linked
// only to Qt Core. Each process is started and waited for. Before the text figures are timed, the
// program's bytes and the loop's are compared: a floor that wrote less would flatter us.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/attached_log.h"
#include "bench/benchmarks.h"
#include "bench/floor_check.h"
#include "bench/floor_text.h"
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

// A running hash of bytes handed on in pieces (FNV-1a), with their count.
struct Fingerprint {
    std::uint64_t hash = 1469598103934665603ull;
    std::uint64_t bytes = 0;
    void add(const char* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) hash = (hash ^ std::uint8_t(p[i])) * 1099511628211ull;
        bytes += n;
    }
    bool operator==(const Fingerprint&) const = default;
};

void exportLog(benchmark::State& state, const LogUnderTest& log) {
    AttachedLog attached(log.directory, false);
    Fingerprint program, floor;
    log::exportFeedLog(attached.log.fortable, log::FeedFilter{},
                       [&](const QByteArray& piece) { program.add(piece.data(), piece.size()); });
    floorExport(log.directory, [&](const char* p, std::size_t n) { floor.add(p, n); });
    if (!(program == floor)) {
        state.SkipWithError("the export's bytes and the plain loop's differ");
        return;
    }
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

void floorExportLoop(benchmark::State& state, const LogUnderTest& log) {
    std::size_t bytes = 0, rows = 0;
    for (auto _ : state) {
        bytes = 0;
        rows = floorExport(log.directory, [&](const char*, std::size_t n) { bytes += n; });
    }
    state.counters["rows"] = static_cast<double>(rows);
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

void floorCheckLoop(benchmark::State& state, const LogUnderTest& log) {
    for (auto _ : state) {
        const FloorCheck result = floorCheck(log.directory);
        if (result.faults != 0) state.SkipWithError("the plain check found faults in the log");
        benchmark::DoNotOptimize(result.rows);
    }
}

// Runs argv as a process with its output to the file output; throws unless it exits with status
// 0.
void runProcess(const std::vector<std::string>& args, const char* output = "/dev/null") {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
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

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// As process, after checking once that it writes the same bytes as `same`.
void sameBytesProcess(benchmark::State& state, std::vector<std::string> args,
                      std::vector<std::string> same) {
    try {
        const std::string a = std::filesystem::temp_directory_path() / "tavrin-bench-a.txt";
        const std::string b = std::filesystem::temp_directory_path() / "tavrin-bench-b.txt";
        runProcess(args, a.c_str());
        runProcess(same, b.c_str());
        const bool equal = fileBytes(a) == fileBytes(b);
        std::filesystem::remove(a);
        std::filesystem::remove(b);
        if (!equal) {
            state.SkipWithError("the two processes write different bytes");
            return;
        }
    } catch (const std::exception& e) {
        static std::string why;
        why = e.what();
        state.SkipWithError(why.c_str());
        return;
    }
    process(state, std::move(args));
}

}  // namespace

void registerCommands(const LogUnderTest& log) {
    asFigure(benchmark::RegisterBenchmark(("report_month/" + log.rows).c_str(), reportMonth, log));
    asFigure(benchmark::RegisterBenchmark(("export/" + log.rows).c_str(), exportLog, log));
    asFigure(
        benchmark::RegisterBenchmark(("floor_export/" + log.rows).c_str(), floorExportLoop, log));
    const std::vector<std::string> dump = {TAVRIN_TOOL, "dump", log.directory};
    const std::vector<std::string> floorDump = {TAVRIN_FLOOR, "dump", log.directory};
    asFigure(benchmark::RegisterBenchmark(("dump_process/" + log.rows).c_str(), sameBytesProcess,
                                          dump, floorDump));
    asFigure(benchmark::RegisterBenchmark(("floor_dump_process/" + log.rows).c_str(), process,
                                          floorDump));
    registerSumProcess(log);
}

void registerSumProcess(const LogUnderTest& log) {
    const std::vector<std::string> sum = {TAVRIN_TOOL, "sum", log.directory, "01.01.1900",
                                          "31.12.2100"};
    asFigure(benchmark::RegisterBenchmark(("sum_process/" + log.rows).c_str(), process, sum));
    const std::vector<std::string> floor = {TAVRIN_FLOOR, "sum", log.directory};
    asFigure(benchmark::RegisterBenchmark(("floor_process/" + log.rows).c_str(), process, floor));
}

void registerStart(const LogUnderTest& log) {
    const std::vector<std::string> version = {TAVRIN_TOOL, "--version"};
    asFigure(benchmark::RegisterBenchmark("version_process", process, version));
    const std::vector<std::string> core = {TAVRIN_QT_CORE};
    asFigure(benchmark::RegisterBenchmark("qt_core_process", process, core));
    registerSumProcess(log);
}

void registerCheck(const LogUnderTest& log) {
    asFigure(benchmark::RegisterBenchmark(("check/" + log.rows).c_str(), check, log));
    asFigure(benchmark::RegisterBenchmark(("floor_check/" + log.rows).c_str(), floorCheckLoop, log));
}

}  // namespace tavrin::bench
