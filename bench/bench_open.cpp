// Figure 2: opening fortable as the window does and standing on its last row, through a file
// system that counts what was read of each file. For reference, the same with the window's
// grid on the data source.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>

#include "bench/attached_log.h"
#include "bench/benchmarks.h"
#include "bench/counting_file_system.h"
#include "log/feed_log.h"

namespace tavrin::bench {

namespace {

void openLog(benchmark::State& state, const LogUnderTest& log) {
    CountingFileSystem fs(engine::realFileSystem());
    std::optional<log::FeedLog> feedLog;
    for (auto _ : state) {
        state.PauseTiming();
        feedLog.reset();
        fs.reset();
        feedLog.emplace(fs);
        feedLog->setFixedDirectory(QString::fromStdString(log.directory));
        state.ResumeTiming();
        feedLog->open();  // FormShow: the fixed directory, then the last row
        benchmark::DoNotOptimize(feedLog->fortable.PhysicalRecNo());
    }
    // What the last opening read.
    state.counters["dbf_read_bytes"] = static_cast<double>(fs.reads("for.dbf").bytes);
    state.counters["dbf_reads"] = static_cast<double>(fs.reads("for.dbf").calls);
    state.counters["mdx_read_bytes"] = static_cast<double>(fs.reads("for.mdx").bytes);
    state.counters["dbf_size"] = static_cast<double>(
        std::filesystem::file_size(std::filesystem::path(log.directory) / "for.dbf"));
}

// The window's opening: the same with the grid on the data source, which asks for the row
// count and so has the row map built.
void openWithGrid(benchmark::State& state, const LogUnderTest& log) {
    CountingFileSystem fs(engine::realFileSystem());
    std::optional<AttachedLog> attached;
    for (auto _ : state) {
        state.PauseTiming();
        attached.reset();
        fs.reset();
        state.ResumeTiming();
        attached.emplace(log.directory, true, fs);
    }
    state.counters["dbf_read_bytes"] = static_cast<double>(fs.reads("for.dbf").bytes);
    state.counters["dbf_reads"] = static_cast<double>(fs.reads("for.dbf").calls);
    state.counters["mdx_read_bytes"] = static_cast<double>(fs.reads("for.mdx").bytes);
}

}  // namespace

void registerOpen(const LogUnderTest& log) {
    asFigure(benchmark::RegisterBenchmark(("open/" + log.rows).c_str(), openLog, log));
    asFigure(
        benchmark::RegisterBenchmark(("open_with_grid/" + log.rows).c_str(), openWithGrid, log));
}

}  // namespace tavrin::bench
