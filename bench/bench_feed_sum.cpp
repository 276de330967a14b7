// Figure 1: the window's feed sum over the whole period, through fortable with the grid on its
// data source, against the bare loop over the same files (and, for reference, against the bare
// loop that reads blocks). They must give the same total.
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

#include "bench/attached_log.h"
#include "bench/bare_feed_sum.h"
#include "bench/benchmarks.h"
#include "log/feed_sum.h"
#include "platform/data/conversions.h"

namespace tavrin::bench {

namespace {

const QString kFra = QStringLiteral("01.01.1900");
const QString kTil = QStringLiteral("31.12.2100");

// blocks: the reference loop that reads records that follow each other in 64 KiB blocks.
void bareLoop(benchmark::State& state, const LogUnderTest& log, bool blocks) {
    const double from = platform::StrToDateTime(kFra);
    const double to = platform::StrToDateTime(kTil);
    BareSum sum;
    for (auto _ : state) {
        sum = bareFeedSum(log.directory, from, to, blocks);
        benchmark::DoNotOptimize(sum.total);
    }
    state.counters["rows"] = static_cast<double>(sum.rows);
}

void feedSum(benchmark::State& state, const LogUnderTest& log) {
    AttachedLog attached(log.directory);
    const QString expected =
        log::FormatFeedSum(bareFeedSum(log.directory, platform::StrToDateTime(kFra),
                                       platform::StrToDateTime(kTil), true)
                               .total);
    QString text;
    for (auto _ : state) {
        text = log::FeedSum(attached.log.fortable, kFra, kTil, QStringLiteral("0"));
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
    asFigure(benchmark::RegisterBenchmark(("bare_loop/" + log.rows).c_str(), bareLoop, log, false));
    asFigure(
        benchmark::RegisterBenchmark(("bare_blocks/" + log.rows).c_str(), bareLoop, log, true));
    asFigure(benchmark::RegisterBenchmark(("feed_sum/" + log.rows).c_str(), feedSum, log));
}

}  // namespace tavrin::bench
