// Where tavrin-tool's output cannot go as into a file: a full standard output (every command
// says so and fails, none prints a figure into nothing with status 0), and --out naming a pipe
// or a device, which is written into and never replaced by a file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/child_process.h"
#include "tool_fixture.h"

namespace {

using namespace tavrin::tools::testing;

class SpecialOutputs : public TavrinTool {
protected:
    void SetUp() override {
        TavrinTool::SetUp();
        ASSERT_EQ(run("create --rows 50 '" + path("log") + "'").status, 0);
    }
    // The tool with its standard output on /dev/full: the status and what it said on stderr.
    ToolRun intoFullDisk(const std::string& args) {
        ToolRun r;
        const std::string err = path("err");
        r.status = tavrin::support::ChildProcess(TAVRIN_TOOL, tavrin::support::shellWords(args),
                                                 "/dev/full", err)
                       .wait();
        r.err = readFile(err);
        return r;
    }
};

TEST_F(SpecialOutputs, AFullStandardOutputFailsEveryCommandWithOneLine) {
    const std::string log = "'" + path("log") + "'";
    struct Case {
        std::string args;
        const char* says;
    };
    const Case cases[] = {
        {"sum " + log + " 01.01.2000 31.12.2030", "Kunne ikke skrive utdata."},
        {"check " + log, "Kunne ikke skrive utdata."},
        {"dump " + log, "Kunne ikke skrive utdata."},
        {"export " + log, "Kunne ikke skrive utdata."},
        {"report " + log + " --month 2024-03", "Kunne ikke skrive utdata."},
        {"--version", "Kunne ikke skrive utdata."},
        // The row is stored all the same: the message says so, so that it is not added twice.
        {"add " + log + " 3 12.5 s --date 2024-03-01", "Raden er lagret som post 51"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun r = intoFullDisk(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_EQ(run("sum '" + path("log") + "' 01.03.2024 01.03.2024 3").out, "[ 12.5]\n")
        << "the row added once";
}

// A pipe a program reads the export from stays a pipe and gets the text; no file takes its name.
TEST_F(SpecialOutputs, OutIntoAPipeWritesIntoItAndLeavesItAPipe) {
    const std::string fifo = path("export.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The reading end open before the tool runs, so that its open of the pipe does not wait; the
    // export of fifty rows fits into the pipe's buffer, read once the tool is done.
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    const ToolRun r = run("export '" + path("log") + "' --out '" + fifo + "'");
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    EXPECT_EQ(r.status, 0) << r.err;
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe was replaced";
    EXPECT_LE(text.find("dato;kar nr.;"), 3u) << text.substr(0, 80);  // after the BOM
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 51);
}

}  // namespace
