// tavrin-tool sum and add: the window's feed sum and new-row path, run from the command line.
#include <gtest/gtest.h>

#include "tool_fixture.h"

namespace {

using namespace tavrin::tools::testing;

class SumAndAdd : public TavrinTool {
protected:
    void SetUp() override {
        TavrinTool::SetUp();
        ASSERT_EQ(run("create '" + path("log") + "'").status, 0);
    }
    ToolRun tool(const std::string& command, const std::string& args) {
        return run(command + " '" + path("log") + "' " + args);
    }
};

TEST_F(SumAndAdd, AddedRowsAreSummedAsTheWindowSumsThem) {
    EXPECT_EQ(tool("sum", "01.01.98 31.12.98").out, "[  0.0]\n");
    EXPECT_EQ(tool("add", "2 7.04 s --date 1998-03-01").out, "1\n");
    EXPECT_EQ(tool("add", "3 1227.52 xx 4 1.5 9 --date 1998-12-31").out, "2\n");
    EXPECT_EQ(tool("add", "2 100 m --date 1999-01-01").out, "3\n");
    EXPECT_EQ(tool("add", "2 -108.5 x --date 1998-06-01").out, "4\n");

    struct Case {
        const char* args;
        const char* out;
    };
    for (auto c :
         {Case{"01.01.98 31.12.98", "[1126.1]\n"}, Case{"01.01.98 31.12.98 2", "[-101.5]\n"},
          Case{"01.01.98 31.12.98 3", "[1227.5]\n"}, Case{"01.03.98 01.03.98 2", "[  7.0]\n"},
          Case{"02.03.98 31.12.98 abc", "[1119.0]\n"}}) {
        ToolRun r = tool("sum", c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out) << c.args;
    }

    ToolRun dumped = run("dump '" + path("log") + "'");
    // UT_VEKT has two decimals: 1.5 is held, and shown, as 1.50.
    EXPECT_EQ(split(dumped.out, '\n').at(3), "1998-12-31\t3\t1227.52\tXXL\t4\t1.50\t9");
}

TEST_F(SumAndAdd, WithoutADateTheNewRowIsDatedToday) {
    ASSERT_EQ(tool("add", "1 2 t").status, 0);
    auto fields = split(split(run("dump '" + path("log") + "'").out, '\n').at(1), '\t');
    EXPECT_EQ(fields.at(3), "TØRRFOR");
    EXPECT_EQ(fields.at(0).size(), 10u);
    EXPECT_EQ(tool("sum", "01.01.2000 31.12.2999").out, "[  2.0]\n");
}

// The feed type is upper-cased with its Norwegian letters, as the expansion of t is: one feed is
// one column of the monthly report, however it was typed.
TEST_F(SumAndAdd, NorwegianLettersOfTheFeedTypeAreUpperCasedLikeItsExpansion) {
    ASSERT_EQ(tool("add", "1 2 t --date 2025-03-01").status, 0);
    ASSERT_EQ(tool("add", "1 3 tørrfor --date 2025-03-02").status, 0);
    ASSERT_EQ(tool("add", "2 4 ærfor --date 2025-03-03").status, 0);
    auto lines = split(run("dump '" + path("log") + "'").out, '\n');
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(split(lines[2], '\t').at(3), "TØRRFOR");
    EXPECT_EQ(split(lines[3], '\t').at(3), "ÆRFOR");
    auto report = split(tool("report", "--month 2025-03 --csv").out, '\n');
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(report[0], "\xEF\xBB\xBFkar nr.;registreringer;for mengde i alt;TØRRFOR;ÆRFOR;"
                         "død antall;død vekt\r");
}

TEST_F(SumAndAdd, BadInputIsOneLineStatusOneAndWritesNothing) {
    for (const char* args :
         {"1 2,5,0 s", "1 abc s", "12345 1 s", "1 1 ABCDEFGHI", "1 1 s --date 2025-02-30",
          "1 1 s --date 30.13.2025", "1 1 s --date", "1 1", "1 1 s 1 2", "1 123456789 s"}) {
        ToolRun r = tool("add", args);
        expectFailure(r);
    }
    for (const char* args : {"31.02.98 31.12.98", "01.01.98", "01.01.98 31.12.98 1 2"})
        expectFailure(tool("sum", args));
    EXPECT_EQ(split(run("dump '" + path("log") + "'").out, '\n').size(), 1u);
    expectFailure(run("sum '" + path("nowhere") + "' 01.01.98 31.12.98"));
}

// A number of more decimals than its field keeps is refused, naming the field's decimals, not
// rounded into the log: UT_ANTALL has none, FORMENGDE two.
TEST_F(SumAndAdd, ANumberOfMoreDecimalsThanItsFieldKeepsIsRefused) {
    for (const char* args : {"1 12.5 s 2.5 1 1", "1 12.505 s"}) {
        SCOPED_TRACE(args);
        ToolRun r = tool("add", args);
        expectFailure(r);
        EXPECT_NE(r.err.find("har flere desimaler enn feltet"), std::string::npos) << r.err;
    }
    EXPECT_NE(tool("add", "1 12.5 s 2.5 1 1").err.find("UT_ANTALL tar (0)"), std::string::npos);
    EXPECT_EQ(split(run("dump '" + path("log") + "'").out, '\n').size(), 1u);
    EXPECT_EQ(tool("add", "1 12,50 s 2 1,25 1").status, 0);
}

}  // namespace
