// Figure 1: the window's feed sum over the whole period, through fortable with the grid on its
// data source, against the floor: a bare loop over the mapped for.dbf in record order. For
// reference, the bare loop that walks the DATO tag's B-tree and reads the records it lists in
// 64 KiB blocks, and the feed sum without the grid (what is left is the grid's answer to the
// controls' resuming); the feed sum must give the bare loop's total, as both add in date order.
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

#include "bench/attached_log.h"
#include "bench/bare_feed_sum.h"
#include "bench/benchmarks.h"
#include "bench/floor_feed_sum.h"
#include "log/feed_sum.h"
#include "platform/data/conversions.h"

namespace tavrin::bench {

namespace {

const QString kFra = QStringLiteral("01.01.1900");
const QString kTil = QStringLiteral("31.12.2100");

void floorLoop(benchmark::State& state, const LogUnderTest& log) {
    const double from = platform::StrToDateTime(kFra);
    const double to = platform::StrToDateTime(kTil);
    BareSum sum;
    for (auto _ : state) {
        sum = floorFeedSum(log.directory, from, to);
        benchmark::DoNotOptimize(sum.total);
    }
    state.counters["rows"] = static_cast<double>(sum.rows);
}

void indexWalkLoop(benchmark::State& state, const LogUnderTest& log) {
    const double from = platform::StrToDateTime(kFra);
    const double to = platform::StrToDateTime(kTil);
    BareSum sum;
    for (auto _ : state) {
        sum = bareFeedSum(log.directory, from, to, true);
        benchmark::DoNotOptimize(sum.total);
    }
    state.counters["rows"] = static_cast<double>(sum.rows);
}

void feedSum(benchmark::State& state, const LogUnderTest& log, bool grid) {
    AttachedLog attached(log.directory, grid);
    const QString expected =
        log::formatFeedSum(bareFeedSum(log.directory, platform::StrToDateTime(kFra),
                                       platform::StrToDateTime(kTil), true)
                               .total);
    QString text;
    for (auto _ : state) {
        text = log::feedSum(attached.log.fortable, kFra, kTil, QStringLiteral("0"));
        benchmark::DoNotOptimize(text);
    }
    if (text != expected) {
        static std::string why;  // the library keeps the pointer
        why = ("feed sum " + text + " differs from the bare loop's " + expected).toStdString();
        state.SkipWithError(why.c_str());
    }
}

}  // namespace

void registerFeedSum(const LogUnderTest& log) {
    asFigure(benchmark::RegisterBenchmark(("floor/" + log.rows).c_str(), floorLoop, log));
    asFigure(
        benchmark::RegisterBenchmark(("bare_index_walk/" + log.rows).c_str(), indexWalkLoop, log));
    asFigure(benchmark::RegisterBenchmark(("feed_sum/" + log.rows).c_str(), feedSum, log, true));
    // For reference: the same without the grid, the part the engine and the dataset take.
    asFigure(benchmark::RegisterBenchmark(("feed_sum_without_grid/" + log.rows).c_str(), feedSum,
                                          log, false));
}

}  // namespace tavrin::bench
