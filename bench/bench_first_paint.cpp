// The window's first paint with rows: the log opened as the window opens it, with the grid on its
// data source, and the grid painted once (grabbed off screen), against the same at 1,000 rows.
// After it, the event loop runs until the row map is whole; the longest single turn of the loop
// is kept as max_stall_ms.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <algorithm>
#include <optional>

#include "bench/attached_log.h"
#include "bench/benchmarks.h"

namespace tavrin::bench {

namespace {

void firstPaint(benchmark::State& state, const LogUnderTest& log) {
    double stall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<AttachedLog> attached;
        state.ResumeTiming();
        attached.emplace(log.directory);
        attached->DBGrid1.resize(530, 215);
        QPixmap painted = attached->DBGrid1.grab();
        benchmark::DoNotOptimize(painted);
        state.PauseTiming();
        QElapsedTimer turn;
        // Until the map is whole, and the few turns after it in which the grid hears of it.
        for (int after = 0; after < 3; after += attached->log.fortable.RowMapComplete()) {
            turn.start();
            QCoreApplication::processEvents();
            stall = std::max(stall, turn.nsecsElapsed() / 1e6);
        }
        attached.reset();
        state.ResumeTiming();
    }
    state.counters["max_stall_ms"] = stall;
}

}  // namespace

void registerFirstPaint(const LogUnderTest& log) {
    // A fixed count: each paint is followed (untimed) by the whole row map, seconds at 5,000,000.
    asFigure(benchmark::RegisterBenchmark(("first_paint/" + log.rows).c_str(), firstPaint, log))
        ->Iterations(8);
}

}  // namespace tavrin::bench
