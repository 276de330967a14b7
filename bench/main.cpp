// tavrin_bench [benchmark options] LOG_1000 LOG_100000 LOG_1000000 [LOG_5000000]: the figures of
// `make bench` over feeding logs made by `tavrin-tool create --rows N`. Any log may be "-" to
// leave it out.
// Exit status 1 when a target does not hold or a figure is missing (as with a filter).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "bench/benchmarks.h"
#include "bench/figures.h"

namespace {
// The repetitions of all benchmarks in a random order among each other, unless the caller says
// otherwise: a figure and its baseline are then measured through the same spells of a shared
// machine, so that a busy moment slows both rather than one of them.
std::vector<char*> withInterleaving(int argc, char** argv) {
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args(argv, argv + argc);
    for (const char* arg : args)
        if (std::string_view(arg).starts_with("--benchmark_enable_random_interleaving"))
            return args;
    args.insert(args.begin() + 1, interleave);
    return args;
}
}  // namespace

int main(int programArgc, char** programArgv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::vector<char*> args = withInterleaving(programArgc, programArgv);
    int argc = static_cast<int>(args.size());
    args.push_back(nullptr);
    char** argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr,
                     "usage: tavrin_bench [benchmark options] LOG_1000 LOG_100000 LOG_1000000 "
                     "[LOG_5000000]\n");
        return 2;
    }
    int qtArgc = 1;
    QApplication application(qtArgc, argv);  // the grid is a widget, though never shown

    using tavrin::bench::LogUnderTest;
    const bool small = std::string(argv[1]) != "-";
    const bool medium = std::string(argv[2]) != "-";
    const bool large = std::string(argv[3]) != "-";
    const bool huge = argc == 5 && std::string(argv[4]) != "-";
    const LogUnderTest tiny{argv[1], "1000"}, farm{argv[2], "100000"};
    const LogUnderTest logs[] = {
        tiny, {argv[3], "1000000"}, {argc == 5 ? argv[4] : "-", "5000000"}};
    for (const auto& log : logs) {
        if (log.directory == "-") continue;
        tavrin::bench::registerFeedSum(log);
        if (&log != &logs[2]) tavrin::bench::registerOpen(log);
        if (&log != &logs[1]) tavrin::bench::registerFirstPaint(log);
    }
    if (small && (large || huge)) tavrin::bench::registerPost(logs[0], huge ? logs[2] : logs[1]);
    if (large) {
        tavrin::bench::registerGrid(logs[1]);
        tavrin::bench::registerCommands(logs[1]);
    }
    if (huge) {
        tavrin::bench::registerSumProcess(logs[2]);
        tavrin::bench::registerCheck(logs[2]);
    }
    if (small) {
        tavrin::bench::registerStart(tiny);
        tavrin::bench::registerRoundTrips(tiny);
    }
    if (medium) tavrin::bench::registerRoundTrips(farm);
    tavrin::bench::FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::ClearRegisteredBenchmarks();  // their logs and grids go before the application
    benchmark::Shutdown();
    std::fflush(stdout);
    const bool hold =
        tavrin::bench::printFigures(reporter.medians(), small, medium, large, huge);
    std::fflush(stdout);
    return hold ? 0 : 1;
}
