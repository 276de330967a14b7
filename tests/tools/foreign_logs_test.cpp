// tavrin-tool on logs other programs keep: TDbf's log with four tags in its index.
#include <gtest/gtest.h>

#include "tool_fixture.h"

namespace {

using namespace tavrin::tools::testing;

class ForeignLog : public TavrinTool {
protected:
    void copy(const std::string& fixture) {
        fs::create_directories(path("log"));
        for (const char* name : {"for.dbf", "for.mdx"})
            tavrin::support::copyFixture(fixture + "/" + name, fs::path(path("log")) / name);
    }
    ToolRun tool(const std::string& command, const std::string& args = "") {
        return run(command + " '" + path("log") + "'" + (args.empty() ? "" : " " + args));
    }
};

TEST_F(ForeignLog, TdbfsLogWithFourTagsIsCheckedSummedDumpedAndTakesRows) {
    copy("tdbf-extra-tags");
    ToolRun checked = tool("check");
    EXPECT_EQ(checked.status, 0) << checked.out;
    EXPECT_EQ(checked.out, "ok: 300 poster, 1 slettet, 4 tagger\n");
    EXPECT_EQ(tool("sum", "01.01.1998 31.12.2030").out, "[36956.4]\n");
    auto lines = split(tool("dump").out, '\n');
    ASSERT_EQ(lines.size(), 1u + 299);
    EXPECT_EQ(lines[1], "\t22\t59.77\tTØRRFOR\t\t\t4872.54");  // empty dates first
    EXPECT_EQ(lines[299], "2010-12-14\t27\t192.67\tXL\t\t\t8110.54");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "2008-05-08\t37\t240.26\tSILD\t\t\t"), 0);

    EXPECT_EQ(tool("add", "7 0.05 s --date 2011-01-01").out, "301\n");
    EXPECT_EQ(tool("add", "12 12.5 xl --date 1999-06-01").out, "302\n");
    checked = tool("check");
    EXPECT_EQ(checked.out, "ok: 302 poster, 1 slettet, 4 tagger\n") << checked.err;
    EXPECT_EQ(tool("sum", "01.01.1998 31.12.2030").out, "[36969.0]\n");
}

// Calc's save of a log: check fails naming the cure, dump names it too, and reindex makes the
// log whole again with the 396 rows the spreadsheet kept.
TEST_F(ForeignLog, ASpreadsheetsSaveIsCheckedAsAFaultAndReindexMendsIt) {
    copy("calc-saved");
    const std::string cure = "for å bygge indeksen opp igjen og knytte den til tabellen.";
    ToolRun checked = tool("check");
    EXPECT_EQ(checked.status, 1);
    EXPECT_EQ(split(checked.out, '\n').at(0), "feil: 1 feil i loggen");
    EXPECT_NE(checked.out.find("Kjør «tavrin-tool reindex» " + cure), std::string::npos)
        << checked.out;
    ToolRun dumped = tool("dump");
    expectFailure(dumped);
    EXPECT_NE(dumped.err.find("Kjør «tavrin-tool reindex "), std::string::npos) << dumped.err;
    EXPECT_NE(dumped.err.find("» " + cure), std::string::npos) << dumped.err;

    ToolRun reindexed = tool("reindex");
    EXPECT_EQ(reindexed.status, 0) << reindexed.err;
    EXPECT_EQ(reindexed.out, "ok: 396 poster, tagg DATO\n");
    EXPECT_EQ(tool("check").out, "ok: 396 poster, 0 slettet, 1 tagg\n");
    EXPECT_EQ(split(tool("dump").out, '\n').size(), 1u + 396);
    EXPECT_EQ(tool("sum", "01.01.1998 31.12.2030").out, "[46734.4]\n");
}

}  // namespace
