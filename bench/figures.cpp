#include "bench/figures.h"

#include <cstdio>

namespace tavrin::bench {

void FigureReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
        if (!median && !single) continue;
        Median m;
        m.seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        for (const auto& [name, counter] : run.counters) m.counters[name] = counter.value;
        medians_[run.run_name.function_name] = m;
    }
    ConsoleReporter::ReportRuns(runs);
}

namespace {

std::string timeText(double seconds) {
    char text[32];
    if (seconds >= 1)
        std::snprintf(text, sizeof text, "%.3f s", seconds);
    else if (seconds >= 1e-3)
        std::snprintf(text, sizeof text, "%.3f ms", seconds * 1e3);
    else
        std::snprintf(text, sizeof text, "%.2f us", seconds * 1e6);
    return text;
}

struct Printer {
    const std::map<std::string, Median>& medians;
    bool allHold = true;

    const Median* find(const std::string& name) {
        auto it = medians.find(name);
        if (it != medians.end()) return &it->second;
        std::printf("  %-34s missing\n", name.c_str());
        allHold = false;
        return nullptr;
    }

    // The ratio of a pair benchmark's large_us to its small_us counter (medians of alternating
    // single timings); counts: whether the line is a target or shown for reference.
    // large: the rows of the large log ("1000000", "5000000").
    void counterRatio(const char* figure, const std::string& name, const std::string& large,
                      double target, bool counts) {
        const Median* m = find(name);
        if (!m || !m->counters.count("small_us") || !m->counters.count("large_us")) return;
        const double s = m->counters.at("small_us") * 1e-6, l = m->counters.at("large_us") * 1e-6;
        const double r = l / s;
        const bool holds = r <= target;
        if (counts) allHold = allHold && holds;
        std::printf("  %-12s %-22s %12s  vs %-22s %12s  = %7.4fx  (<= %.1fx)  %s\n", figure,
                    (name + "/" + large).c_str(), timeText(l).c_str(), (name + "/1000").c_str(),
                    timeText(s).c_str(), r, target,
                    !counts ? "for reference"
                    : holds ? "holds"
                            : "DOES NOT HOLD");
    }

    // One ratio line; extra is a further condition of the target, shown after it.
    // counts: whether the line is a target; a reference line is shown, never judged.
    void ratio(const char* figure, const std::string& measured, const std::string& baseline,
               double target, bool extra = true, const std::string& note = {}, bool counts = true) {
        const Median* m = find(measured);
        const Median* b = find(baseline);
        if (!m || !b) return;
        const double r = m->seconds / b->seconds;
        const bool holds = r <= target && extra;
        if (counts) allHold = allHold && holds;
        std::printf("  %-12s %-22s %12s  vs %-22s %12s  = %7.4fx  (<= %.1fx)  %s%s\n", figure,
                    measured.c_str(), timeText(m->seconds).c_str(), baseline.c_str(),
                    timeText(b->seconds).c_str(), r, target,
                    !counts ? "for reference"
                    : holds ? "holds"
                            : "DOES NOT HOLD",
                    note.c_str());
    }
};

double counter(const std::map<std::string, Median>& medians, const std::string& name,
               const std::string& counter) {
    auto it = medians.find(name);
    if (it == medians.end() || !it->second.counters.count(counter)) return -1;
    return it->second.counters.at(counter);
}

std::string readNote(const std::map<std::string, Median>& medians, const std::string& name) {
    char text[128];
    std::snprintf(text, sizeof text, "; read %.0f bytes of for.dbf in %.0f reads, %.0f of for.mdx",
                  counter(medians, name, "dbf_read_bytes"), counter(medians, name, "dbf_reads"),
                  counter(medians, name, "mdx_read_bytes"));
    return text;
}

// One operation's round trips: its calls besides flushes, its flushes, and its times; the
// targets that hold for it at 100,000 rows (a negative one is none).
struct TripTarget {
    const char* operation;
    double calls = -1;       // at most, besides flushes
    double networkMs = -1;   // at most, with the network
    double overLocalMs = -1; // at most this much over its time without the network
};

constexpr TripTarget kTrips[] = {
    {"first_paint", 40, -1, 30}, {"post_new", 16, 30},  {"post_edit", 16, 30},
    {"post_delete", 16, 30},     {"add_process", 40, 50}, {"refresh"},
    {"sum_all"},                 {"sum_year"},
};

void printTrips(Printer& p, const std::vector<std::string>& sizes) {
    std::printf("\n7 Round trips (calls that reach the file system, besides flushes; with the "
                "network: 0.5 ms a call, 5 ms a flush)\n");
    std::printf("  %-26s %6s %6s %6s %9s %6s %6s %7s %10s %10s  %s\n", "operation", "calls",
                "flush", "reads", "read KiB", "writes", "locks", "others", "local", "network",
                "target at 100,000 rows");
    for (const TripTarget& t : kTrips) {
        for (const std::string& n : sizes) {
            const std::string name = std::string("trips_") + t.operation + "/" + n;
            const Median* m = p.find(name);
            if (!m) continue;
            auto c = [&](const char* key) {
                auto it = m->counters.find(key);
                return it == m->counters.end() ? -1.0 : it->second;
            };
            const double calls = c("calls"), local = c("local_ms"), network = c("network_ms");
            std::string target;
            bool holds = true;
            char text[160];
            if (n == "100000" && t.calls >= 0) {
                std::snprintf(text, sizeof text, "<= %.0f calls", t.calls);
                target += text;
                holds = holds && calls <= t.calls;
            }
            if (n == "100000" && t.networkMs >= 0) {
                std::snprintf(text, sizeof text, ", <= %.0f ms", t.networkMs);
                target += text;
                holds = holds && network <= t.networkMs;
            }
            if (n == "100000" && t.overLocalMs >= 0) {
                std::snprintf(text, sizeof text, ", <= %.0f ms over local", t.overLocalMs);
                target += text;
                holds = holds && network <= local + t.overLocalMs;
            }
            if (!target.empty()) {
                p.allHold = p.allHold && holds;
                target += holds ? "  holds" : "  DOES NOT HOLD";
            }
            std::printf("  %-26s %6.0f %6.0f %6.0f %9.1f %6.0f %6.0f %7.0f %7.2f ms %7.2f ms  %s\n",
                        name.substr(6).c_str(), calls, c("syncs"), c("reads"),
                        c("read_bytes") / 1024, c("writes"), c("locks"), c("others") + c("lookups"),
                        local, network, target.c_str());
        }
    }
}

}  // namespace

bool printFigures(const std::map<std::string, Median>& medians, bool small, bool medium, bool large,
                  bool huge) {
    Printer p{medians};
    std::printf("\nFigures (medians; each ratio against its baseline of this run)\n");
    std::vector<std::string> sizes;
    if (small) sizes.push_back("1000");
    if (large) sizes.push_back("1000000");
    std::vector<std::string> sumSizes = sizes;
    if (huge) sumSizes.push_back("5000000");
    for (const auto& n : sumSizes) {
        // The target is set at a million rows and more; the small log is shown for reference.
        p.ratio("1 feed sum", "feed_sum/" + n, "floor/" + n, 2.0, true, {}, n != "1000");
        p.ratio("  (walk)", "feed_sum/" + n, "bare_index_walk/" + n, 2.0, true, {}, false);
        p.ratio("  (no grid)", "feed_sum_without_grid/" + n, "floor/" + n, 2.0, true, {}, false);
    }
    std::vector<std::string> toolSizes;
    if (large) toolSizes.push_back("1000000");
    if (huge) toolSizes.push_back("5000000");
    for (const auto& n : toolSizes)
        p.ratio("1b sum tool", "sum_process/" + n, "floor_process/" + n, 2.5);
    if (large) {
        p.ratio("1c report", "report_month/1000000", "feed_sum/1000000", 0.1);
        p.ratio("1d export", "export/1000000", "floor_export/1000000", 2.0);
        p.ratio("1d dump", "dump_process/1000000", "floor_dump_process/1000000", 2.0);
    }
    if (huge) p.ratio("1e check", "check/5000000", "floor_check/5000000", 4.0);
    for (const auto& n : sizes) {
        // At a million rows, no read of the whole table file: opening reads under 1% of it.
        const double read = counter(medians, "open/" + n, "dbf_read_bytes");
        const double size = counter(medians, "open/" + n, "dbf_size");
        const bool extra = n != "1000000" || (read >= 0 && read < size / 100);
        const std::string note = readNote(medians, "open/" + n);
        p.ratio("2 open", "open/" + n, "floor/" + n, 0.5, extra, note);
        p.ratio("  (grid on)", "open_with_grid/" + n, "floor/" + n, 0.5, true,
                readNote(medians, "open_with_grid/" + n), false);
    }
    if (small && (large || huge)) {
        const std::string rows = huge ? "5000000" : "1000000";
        p.counterRatio("3 post", "post", rows, huge ? 1.2 : 2.0, true);
        p.counterRatio("  (grid on)", "post_with_grid", rows, 2.0, false);
    }
    if (large) p.ratio("4 grid", "grid_screen/900000", "grid_screen/10", 2.0);
    std::printf("  5 memory     see peak_memory.sh below\n");
    if (small && huge) {
        const double stall = counter(medians, "first_paint/5000000", "max_stall_ms");
        char note[96];
        std::snprintf(note, sizeof note, "; longest event-loop turn after it %.1f ms (<= 50)",
                      stall);
        p.ratio("6 paint", "first_paint/5000000", "first_paint/1000", 2.0,
                stall >= 0 && stall <= 50, note);
    }
    if (small) {
        p.ratio("8 start", "version_process", "qt_core_process", 1.5);
        p.ratio("  (sum)", "sum_process/1000", "qt_core_process", 1.5);
    }
    std::vector<std::string> tripSizes;
    if (small) tripSizes.push_back("1000");
    if (medium) tripSizes.push_back("100000");
    if (!tripSizes.empty()) printTrips(p, tripSizes);
    std::printf("%s\n", p.allHold ? "All measured targets hold." : "A target does not hold.");
    return p.allHold;
}

}  // namespace tavrin::bench
