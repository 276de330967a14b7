// Shared use across the two systems: the Linux tavrin-tool and the Windows one under wine, on one
// machine, at the same log. wine turns LockFileEx into Unix locks, so the record, gate and append
// bytes one side takes block the other, as between a Linux and a Windows PC on one share. Rows
// added from both sides at once are each there exactly once, under a sound index; a log in a
// folder named with æ, ø and å reads the same from both sides.
//
// Needs the Windows build of the tool (TAVRIN_WINDOWS_TOOL, in the environment or given to
// CMake) and wine; skipped, with the reason, without them. The Qt and mingw DLLs must lie beside
// the tool (the portable folder) or on WINEPATH; WINEPREFIX, when set, is the prefix used.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "engine/dbf/dbf_format.h"
#include "engine/fs/file.h"
#include "tools/tool_fixture.h"

namespace tavrin::tools::testing {
namespace {

#ifndef TAVRIN_WINDOWS_TOOL
#define TAVRIN_WINDOWS_TOOL ""
#endif

std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A Linux path as the Windows program names it: on wine's drive Z:, with backslashes.
std::string windowsPath(const fs::path& path) {
    std::string text = "Z:" + path.string();
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

class AcrossSystems : public TavrinTool {
protected:
    void SetUp() override {
        TavrinTool::SetUp();
        const char* fromEnv = std::getenv("TAVRIN_WINDOWS_TOOL");
        windowsTool_ = fromEnv && *fromEnv ? fromEnv : TAVRIN_WINDOWS_TOOL;
        if (windowsTool_.empty())
            GTEST_SKIP() << "no Windows build of tavrin-tool: set TAVRIN_WINDOWS_TOOL to "
                            "tavrin-tool.exe (make windows builds it)";
        if (!fs::exists(windowsTool_))
            GTEST_SKIP() << windowsTool_ << " is not there (make windows makes it)";
        if (std::system("command -v wine >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "wine is not installed";
        // A prefix of the test run's own unless the caller gives one; wine makes it on first use.
        const char* prefix = std::getenv("WINEPREFIX");
        wineEnv_ =
            std::string("WINEDEBUG=-all WINEDLLOVERRIDES=winedbg.exe=d LC_ALL=C.UTF-8 ") +
            "WINEPREFIX=" + quoted(prefix && *prefix ? prefix : TAVRIN_BUILD_DIR "/wine-prefix") +
            " ";
        // The prefix made once, by one test at a time; then one wineserver for the test's many
        // short processes (already running is as good).
        const std::string made =
            wineEnv_ + "flock " + quoted(TAVRIN_BUILD_DIR "/wine-prefix.lock") +
            " sh -c 'test -f \"$WINEPREFIX/system.reg\" || wine wineboot -i' >/dev/null 2>&1";
        ASSERT_EQ(std::system(made.c_str()), 0) << "wine could not make its prefix";
        [[maybe_unused]] int ignored =
            std::system((wineEnv_ + "wineserver -p10 >/dev/null 2>&1").c_str());
    }

    // The command line that runs the Windows tool under wine.
    std::string windows(const std::string& args) const {
        return wineEnv_ + "wine " + quoted(windowsTool_) + " " + args;
    }
    std::string onLinux(const std::string& args) const { return quoted(TAVRIN_TOOL) + " " + args; }

    // Runs a shell command line; its exit status and standard output.
    ToolRun shell(const std::string& line) {
        const std::string command =
            "(" + line + ") >" + quoted(path("out")) + " 2>" + quoted(path("err"));
        const int raw = std::system(command.c_str());
        ToolRun r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = readFile(dir_.path() / "out");
        r.err = readFile(dir_.path() / "err");
        return r;
    }

    // The NR of every row `dump` shows that has one, with how often it is shown.
    std::map<long, int> numbersShown(const std::string& dump) {
        std::map<long, int> seen;
        auto lines = split(dump, '\n');
        if (lines.empty()) return seen;
        auto header = split(lines[0], '\t');
        auto nr = std::find(header.begin(), header.end(), "NR") - header.begin();
        for (std::size_t i = 1; i < lines.size(); ++i) {
            auto cells = split(lines[i], '\t');
            if (static_cast<std::size_t>(nr) < cells.size() && !cells[nr].empty())
                ++seen[std::stol(cells[nr])];
        }
        return seen;
    }

    static std::string withoutCarriageReturns(std::string text) {
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        return text;
    }

    std::string windowsTool_;
    std::string wineEnv_;
};

TEST_F(AcrossSystems, RowsAddedFromBothSidesAtOnceAreEachThereOnceUnderASoundIndex) {
    const fs::path log = dir_.path() / "log";
    ASSERT_EQ(run("create " + quoted(log.string())).status, 0);
    constexpr int kRowsEach = 25;
    // Two writers on each side, each a loop of adds; every row carries its own NR.
    std::string line;
    std::set<long> expected;
    for (int writer = 1; writer <= 4; ++writer) {
        const bool onWindows = writer > 2;
        const std::string dirArg = quoted(onWindows ? windowsPath(log) : log.string());
        const std::string tank = onWindows ? "8" : "9";
        std::string loop = "for i in $(seq " + std::to_string(writer * 1000 + 1) + " " +
                           std::to_string(writer * 1000 + kRowsEach) + "); do ";
        loop += onWindows ? windows("add " + dirArg + " " + tank + " 1.5 SILD 0 0 $i")
                          : onLinux("add " + dirArg + " " + tank + " 1.5 SILD 0 0 $i");
        loop += " >/dev/null || exit 1; done";
        line += "(" + loop + ") & p" + std::to_string(writer) + "=$!; ";
        for (int i = 1; i <= kRowsEach; ++i) expected.insert(writer * 1000 + i);
    }
    line += "s=0; for p in $p1 $p2 $p3 $p4; do wait $p || s=1; done; exit $s";
    ToolRun writers = shell(line);
    ASSERT_EQ(writers.status, 0) << writers.err;

    ToolRun check = shell(onLinux("check " + quoted(log.string())));
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    ToolRun dump = shell(onLinux("dump " + quoted(log.string())));
    ASSERT_EQ(dump.status, 0) << dump.err;
    std::map<long, int> shown = numbersShown(dump.out);
    std::set<long> numbers;
    for (const auto& [nr, times] : shown) {
        EXPECT_EQ(times, 1) << "NR " << nr;
        numbers.insert(nr);
    }
    EXPECT_EQ(numbers, expected);

    ToolRun windowsCheck = shell(windows("check " + quoted(windowsPath(log))));
    EXPECT_EQ(windowsCheck.status, 0) << windowsCheck.out << windowsCheck.err;
    ToolRun windowsDump = shell(windows("dump " + quoted(windowsPath(log))));
    ASSERT_EQ(windowsDump.status, 0) << windowsDump.err;
    EXPECT_EQ(withoutCarriageReturns(windowsDump.out), dump.out);  // line ends aside
}

// The append byte held by a Linux process holds back an append by the Windows program until it
// is let go; then the row is added.
TEST_F(AcrossSystems, AnAppendByteHeldOnLinuxHoldsBackTheWindowsProgramsAppend) {
    const fs::path log = dir_.path() / "log";
    ASSERT_EQ(run("create " + quoted(log.string())).status, 0);
    auto table =
        engine::realFileSystem().open((log / "for.dbf").string(), engine::OpenMode::ReadWrite);
    ASSERT_TRUE(table->tryLock(engine::dbf::kAppendLock.offset, 1, engine::LockKind::Exclusive));
    const std::string add = windows("add " + quoted(windowsPath(log)) + " 8 1.5 SILD 0 0 77");
    const std::string done = (dir_.path() / "done").string();
    std::thread windowsAppend([&] {
        const int raw = std::system((add + " >/dev/null 2>&1 && touch " + quoted(done)).c_str());
        (void)raw;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_FALSE(fs::exists(done)) << "the Windows program did not wait for the Linux lock";
    table->unlock(engine::dbf::kAppendLock.offset, 1);
    windowsAppend.join();
    EXPECT_TRUE(fs::exists(done));
    EXPECT_EQ(numbersShown(shell(onLinux("dump " + quoted(log.string()))).out)[77], 1);
}

TEST_F(AcrossSystems, ALogInAFolderNamedWithNorwegianLettersIsOpenedByTheWindowsBuild) {
    const fs::path log = dir_.path() / "Fôr på kar æøå ÆØÅ";
    ASSERT_EQ(run("create --demo --rows 20 " + quoted(log.string())).status, 0);
    ToolRun added = shell(windows("add " + quoted(windowsPath(log)) + " 7 2.5 LAKS 1 0.5 4242"));
    ASSERT_EQ(added.status, 0) << added.err;

    ToolRun dump = shell(onLinux("dump " + quoted(log.string())));
    ASSERT_EQ(dump.status, 0) << dump.err;
    EXPECT_EQ(numbersShown(dump.out)[4242], 1);
    ToolRun windowsDump = shell(windows("dump " + quoted(windowsPath(log))));
    ASSERT_EQ(windowsDump.status, 0) << windowsDump.err;
    EXPECT_EQ(withoutCarriageReturns(windowsDump.out), dump.out);
    ToolRun check = shell(windows("check " + quoted(windowsPath(log))));
    EXPECT_EQ(check.status, 0) << check.out << check.err;
}

}  // namespace
}  // namespace tavrin::tools::testing
