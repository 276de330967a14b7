// The figures of `make bench`: each benchmark's median time is kept as it is reported, and after
// the run every figure is printed as a ratio against its baseline from the same run, with its
// target and whether it holds, and the round trips as a table of calls and times against their
// targets. Memory (figure 5) is measured from outside by peak_memory.sh.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace tavrin::bench {

struct Median {
    double seconds = 0;
    std::map<std::string, double> counters;
};

// A console reporter that also keeps the median of every benchmark by its name.
class FigureReporter final : public benchmark::ConsoleReporter {
public:
    FigureReporter() : ConsoleReporter(OO_Tabular) {}  // plain text, for logs and RESULTS.md
    void ReportRuns(const std::vector<Run>& runs) override;
    const std::map<std::string, Median>& medians() const { return medians_; }

private:
    std::map<std::string, Median> medians_;
};

// Prints the figures; returns false when a target does not hold or a figure is missing.
bool printFigures(const std::map<std::string, Median>& medians, bool small, bool medium, bool large,
                  bool huge);

}  // namespace tavrin::bench
