// Round trips: what each operation of the window and of tavrin-tool asks of the file system, on
// logs of 1,000 and 100,000 rows. On the farm the log lies on a shared drive that several PCs
// have open, so the server lets none of them cache it and every call is a round trip. Each
// operation is counted once through the counting seam (opens, reads, writes, flushes, lock calls
// and the rest, of for.dbf, for.mdx and the log's folder), then timed alternately without and
// with the simulated network (CountingFileSystem::kCall a call, kFlush a flush). tavrin-tool add
// runs as a process with a preloaded library that counts and delays the same calls from outside
// (bench/interposer/), as the user starts it; its start alone is a figure of its own (8).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QPixmap>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "bench/attached_log.h"
#include "bench/benchmarks.h"
#include "bench/counting_file_system.h"
#include "engine/dbf/record_cache.h"
#include "log/feed_sum.h"
#include "log/record_rules.h"

extern char** environ;

namespace tavrin::bench {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kTimings = 7;  // of each, without and with the network, alternately

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void setCounters(benchmark::State& state, const FileCalls& c) {
    state.counters["opens"] = static_cast<double>(c.opens);
    state.counters["reads"] = static_cast<double>(c.reads.calls);
    state.counters["read_bytes"] = static_cast<double>(c.reads.bytes);
    state.counters["writes"] = static_cast<double>(c.writes);
    state.counters["syncs"] = static_cast<double>(c.syncs);
    state.counters["locks"] = static_cast<double>(c.locks);
    state.counters["others"] = static_cast<double>(c.others);
    state.counters["lookups"] = static_cast<double>(c.lookups);
    state.counters["calls"] = static_cast<double>(c.roundTrips());
}

// An operation in the window on a log opened as the window opens it, on its own copy.
struct Window {
    explicit Window(const LogUnderTest& log, const std::string& copy) : directory(copy) {
        copyLog(log.directory, copy);
    }
    std::string directory;
    CountingFileSystem fs{engine::realFileSystem()};
    std::unique_ptr<AttachedLog> attached;

    void open() {
        attached.reset();
        attached = std::make_unique<AttachedLog>(directory, true, fs);
        paint();
    }
    // Open, and idle as the window does after its first paint until its row map is whole (a
    // big log's is made from the event loop), and a moment more, as the user takes before the
    // next operation: what was read a moment ago is no longer fresh (RecordCache::kLifetime).
    void openAndSettle() {
        open();
        for (int after = 0; after < 3; after += attached->log.fortable.RowMapComplete())
            QCoreApplication::processEvents();
        pause();
    }
    static void pause() {
        std::this_thread::sleep_for(engine::RecordCache::kLifetime + std::chrono::milliseconds(20));
    }
    void paint() {
        attached->DBGrid1.resize(530, 215);
        QPixmap painted = attached->DBGrid1.grab();
        benchmark::DoNotOptimize(painted);
    }
};

// Counts `operation` once (after `before`, which is not counted), then times it kTimings times
// without and with the network, each after `before`.
void measure(benchmark::State& state, CountingFileSystem& fs, const std::function<void()>& before,
             const std::function<void()>& operation) {
    for (auto _ : state) {
        before();
        fs.reset();
        operation();
        const FileCalls counted = fs.total();
        std::vector<double> local, network;
        for (int i = 0; i < 2 * kTimings; ++i) {
            before();
            fs.setNetwork(i % 2 == 1);
            const auto start = Clock::now();
            operation();
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            fs.setNetwork(false);
            (i % 2 == 1 ? network : local).push_back(ms);
        }
        setCounters(state, counted);
        state.counters["local_ms"] = median(local);
        state.counters["network_ms"] = median(network);
        state.SetIterationTime(median(network) / 1e3);
    }
}

void firstPaint(benchmark::State& state, const LogUnderTest& log) {
    Window w(log, log.directory + ".rt-paint");
    measure(state, w.fs, [&] { w.attached.reset(); }, [&] { w.open(); });
}

void postNew(benchmark::State& state, const LogUnderTest& log) {
    Window w(log, log.directory + ".rt-post");
    w.openAndSettle();
    int posted = 0;
    measure(state, w.fs, Window::pause, [&] {
        log::FeedLog& l = w.attached->log;
        l.fortable.Append();
        l.fortableKARNR.SetAsString(QString::number(1 + posted++ % 40));
        l.fortableFORMENGDE.SetAsFloat(12.5);
        l.fortableFORTYPE.SetAsString(QStringLiteral("s"));
        l.fortable.Post();
        w.paint();
    });
}

void postEdit(benchmark::State& state, const LogUnderTest& log) {
    Window w(log, log.directory + ".rt-edit");
    w.openAndSettle();
    int edited = 0;
    measure(state, w.fs, Window::pause, [&] {
        log::FeedLog& l = w.attached->log;
        l.fortable.Edit();
        l.fortableFORMENGDE.SetAsFloat(10 + edited++ % 50);
        l.fortable.Post();
        w.paint();
    });
}

void postDelete(benchmark::State& state, const LogUnderTest& log) {
    Window w(log, log.directory + ".rt-delete");
    w.openAndSettle();
    measure(state, w.fs, Window::pause, [&] {
        w.attached->log.fortable.Delete();
        w.paint();
    });
}

void feedSum(benchmark::State& state, const LogUnderTest& log, QString fra, QString til) {
    Window w(log, log.directory + ".rt-sum");
    w.openAndSettle();
    measure(state, w.fs, Window::pause, [&] {
        benchmark::DoNotOptimize(log::feedSum(w.attached->log.fortable, fra, til, "0"));
    });
}

// Another program adds a row; then the window's Refresh, and the grid painted.
void refresh(benchmark::State& state, const LogUnderTest& log) {
    Window w(log, log.directory + ".rt-refresh");
    w.openAndSettle();
    auto otherAdds = [&] {
        log::FeedLog other;
        log::attachRecordRules(other.fortable);
        other.fortable.SetDatabaseName(QString::fromStdString(w.directory));
        other.fortable.Open();
        other.fortable.Append();
        other.fortableKARNR.SetAsString(QStringLiteral("7"));
        other.fortableFORMENGDE.SetAsFloat(3.5);
        other.fortable.Post();
    };
    measure(state, w.fs, [&] {
        otherAdds();
        Window::pause();
    }, [&] {
        w.attached->log.fortable.Refresh();
        w.paint();
    });
}

// --- tavrin-tool as a process ----------------------------------------------------------------

// Runs args with the interposer preloaded (counting in folder, and waiting when network), its
// output to /dev/null; returns the counts line and sets ms to the process's time.
std::string runCounted(const std::vector<std::string>& args, const std::string& folder,
                       bool network, double& ms) {
    const std::string out = folder + ".calls";
    std::vector<std::string> env = {std::string("LD_PRELOAD=") + TAVRIN_CALLS_LIBRARY,
                                    "TAVRIN_CALLS_DIR=" + folder, "TAVRIN_CALLS_OUT=" + out,
                                    std::string("TAVRIN_CALLS_NETWORK=") + (network ? "1" : "0")};
    for (char** e = environ; *e; ++e) env.push_back(*e);
    std::vector<char*> envp, argv;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> a = args;
    for (auto& s : a) argv.push_back(s.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) throw std::runtime_error("cannot start " + args[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(args[0] + " failed");
    ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::ifstream in(out);
    std::string line;
    std::getline(in, line);
    return line;
}

// args with DIR standing for a copy of the log, which the process may write.
void toolProcess(benchmark::State& state, const LogUnderTest& log, std::vector<std::string> args) {
    const std::string folder = log.directory + ".rt-tool";
    copyLog(log.directory, folder);
    for (std::string& a : args)
        if (a == "DIR") a = folder;
    try {
        for (auto _ : state) {
            double ms = 0;
            std::istringstream line(runCounted(args, folder, false, ms));
            for (std::string pair; line >> pair;) {
                const auto eq = pair.find('=');
                state.counters[pair.substr(0, eq)] = std::stod(pair.substr(eq + 1));
            }
            state.counters["calls"] = state.counters["opens"] + state.counters["reads"] +
                                      state.counters["writes"] + state.counters["locks"] +
                                      state.counters["others"] + state.counters["lookups"];
            std::vector<double> local, network;
            for (int i = 0; i < 2 * kTimings; ++i) {
                runCounted(args, folder, i % 2 == 1, ms);
                (i % 2 == 1 ? network : local).push_back(ms);
            }
            state.counters["local_ms"] = median(local);
            state.counters["network_ms"] = median(network);
            state.SetIterationTime(median(network) / 1e3);
        }
    } catch (const std::exception& e) {
        static std::string why;
        why = e.what();
        state.SkipWithError(why.c_str());
    }
}

}  // namespace

void registerRoundTrips(const LogUnderTest& log) {
    auto add = [&](const std::string& name, auto&&... args) {
        benchmark::RegisterBenchmark(("trips_" + name + "/" + log.rows).c_str(), args...)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    };
    add("first_paint", firstPaint, log);
    add("post_new", postNew, log);
    add("post_edit", postEdit, log);
    add("post_delete", postDelete, log);
    add("sum_all", feedSum, log, QStringLiteral("01.01.1900"), QStringLiteral("31.12.2100"));
    add("sum_year", feedSum, log, QStringLiteral("01.01.2024"), QStringLiteral("31.12.2024"));
    add("refresh", refresh, log);
    add("add_process", toolProcess, log,
        std::vector<std::string>{TAVRIN_TOOL, "add", "DIR", "3", "12.5", "s"});
}

}  // namespace tavrin::bench
