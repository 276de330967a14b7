// The benchmarks of the binary, registered for one log each. rows names the log in the
// benchmark's name ("feed_sum/1000000"); the figures pair the names up.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

namespace tavrin::bench {

struct LogUnderTest {
    std::string directory;  // holds for.dbf and for.mdx, never written
    std::string rows;       // "1000", "100000", "1000000"
};

// Every figure is the median of five repetitions, in wall-clock time; the binary runs the
// repetitions of all benchmarks in a random order among each other (main.cpp).
inline benchmark::internal::Benchmark* asFigure(benchmark::internal::Benchmark* b) {
    return b->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime()->Unit(
        benchmark::kMicrosecond);
}

void registerFeedSum(const LogUnderTest& log);  // feed_sum/N, floor/N, bare_index_walk/N
void registerOpen(const LogUnderTest& log);     // open/N
// post and post_with_grid: one row posted to each log in turn, on copies beside the logs.
void registerPost(const LogUnderTest& small, const LogUnderTest& large);
void registerGrid(const LogUnderTest& log);  // grid_screen/10 and grid_screen/900000
// report_month/N, export/N, floor_export/N, dump_process/N, floor_dump_process/N and those of
// registerSumProcess.
void registerCommands(const LogUnderTest& log);
void registerSumProcess(const LogUnderTest& log);  // sum_process/N and floor_process/N
// version_process, qt_core_process and those of registerSumProcess.
void registerStart(const LogUnderTest& log);
void registerCheck(const LogUnderTest& log);       // check/N and floor_check/N
void registerFirstPaint(const LogUnderTest& log);  // first_paint/N
// trips_OPERATION/N: the calls each operation makes, and its time with the simulated network.
void registerRoundTrips(const LogUnderTest& log);

}  // namespace tavrin::bench
