// Figure 3: appending and posting one row through fortable, as the function keys do, with the
// record rules on its events and its data source, on copies of both logs made (and synced)
// before the timing starts; every iteration really appends one row to each. The posts to the
// two logs alternate, and each is timed alone, so that the ratio of their medians is not moved
// by what the disk and the machine do meanwhile. The same again with the window's grid on the
// data source, for reference.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/attached_log.h"
#include "bench/benchmarks.h"

namespace tavrin::bench {

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

class Poster {
public:
    Poster(const LogUnderTest& log, bool grid)
        : copy_(copied(log)),
          attached_(copy_, grid),
          before_(attached_.log.fortable.RecordCount()) {}

    double post() {  // seconds
        const auto start = Clock::now();
        platform::TTable& fortable = attached_.log.fortable;
        fortable.Append();  // DATO is today
        attached_.log.fortableKARNR.SetAsString(QString::number(1 + posted_ % 40));
        attached_.log.fortableFORMENGDE.SetAsFloat(12.5);
        attached_.log.fortableFORTYPE.SetAsString(QStringLiteral("s"));
        fortable.Post();
        ++posted_;
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
    bool allThere() { return attached_.log.fortable.RecordCount() == before_ + posted_; }

private:
    static std::string copied(const LogUnderTest& log) {
        copyLog(log.directory, log.directory + ".post");
        return log.directory + ".post";
    }
    std::string copy_;
    AttachedLog attached_;
    int before_;
    int posted_ = 0;
};

void postPair(benchmark::State& state, const LogUnderTest& small, const LogUnderTest& large,
              bool grid) {
    Poster a(small, grid), b(large, grid);
    std::vector<double> smallTimes, largeTimes;
    bool smallFirst = true;
    for (auto _ : state) {
        double s = 0, l = 0;
        if (smallFirst) {
            s = a.post();
            l = b.post();
        } else {
            l = b.post();
            s = a.post();
        }
        smallFirst = !smallFirst;
        smallTimes.push_back(s);
        largeTimes.push_back(l);
        state.SetIterationTime(s + l);
    }
    if (!a.allThere() || !b.allThere()) state.SkipWithError("a posted row is missing");
    state.counters["small_us"] = median(smallTimes) * 1e6;
    state.counters["large_us"] = median(largeTimes) * 1e6;
}

}  // namespace

void registerPost(const LogUnderTest& small, const LogUnderTest& large) {
    for (bool grid : {false, true})
        benchmark::RegisterBenchmark(grid ? "post_with_grid" : "post", postPair, small, large, grid)
            ->Iterations(300)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
}

}  // namespace tavrin::bench
