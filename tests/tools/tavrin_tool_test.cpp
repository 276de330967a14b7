// tavrin-tool create and dump: the demo log, empty logs, a log another program wrote, errors.
#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <set>

#include "engine/dbf/dbf_file.h"
#include "tool_fixture.h"

namespace {

using namespace tavrin::tools::testing;

const char kHeaderLine[] = "DATO\tKARNR\tFORMENGDE\tFORTYPE\tUT_ANTALL\tUT_VEKT\tNR";

TEST_F(TavrinTool, DemoLogLooksLikeThreeYearsOfFeedingAndDumpsAsText) {
    ToolRun created = run("create --demo '" + path("a/b") + "'");
    ASSERT_EQ(created.status, 0) << created.err;
    EXPECT_TRUE(created.err.empty());
    ToolRun dumped = run("dump '" + path("a/b") + "'");
    ASSERT_EQ(dumped.status, 0) << dumped.err;
    auto lines = split(dumped.out, '\n');
    ASSERT_GT(lines.size(), 1u);
    EXPECT_EQ(lines[0], kHeaderLine);

    tavrin::engine::DbfFile dbf(tavrin::engine::realFileSystem(), path("a/b/for.dbf"),
                                {.readOnly = true});
    const std::uint32_t rows = dbf.recordCount();
    EXPECT_GT(rows, 12000u);
    const std::size_t deleted = rows - (lines.size() - 1);
    EXPECT_GT(deleted, rows / 200);
    EXPECT_LT(deleted, rows / 50);

    std::set<std::string> tanks, feeds;
    int emptyDates = 0, dead = 0;
    std::string firstDate, lastDate;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        auto f = split(lines[i], '\t');
        ASSERT_EQ(f.size(), 7u) << lines[i];
        if (f[0].empty()) {
            ++emptyDates;
        } else {
            ASSERT_EQ(f[0].size(), 10u);
            EXPECT_EQ(f[0][4], '-');
            if (firstDate.empty() || f[0] < firstDate) firstDate = f[0];
            lastDate = std::max(lastDate, f[0]);
        }
        tanks.insert(f[1]);
        feeds.insert(f[3]);
        double amount = 0;
        auto [end, ec] = std::from_chars(f[2].data(), f[2].data() + f[2].size(), amount);
        EXPECT_TRUE(ec == std::errc() && end == f[2].data() + f[2].size() && amount > 0) << f[2];
        if (!f[4].empty()) {
            ++dead;
            EXPECT_FALSE(f[5].empty());
        }
    }
    EXPECT_EQ(tanks.size(), 12u);
    EXPECT_EQ(feeds, (std::set<std::string>{"SILD", "MAKRELL", "UER", "TØRRFOR", "XXL", "XL"}));
    EXPECT_GT(emptyDates, 0);
    EXPECT_LT(emptyDates, 100);

    // Some rows were registered late: in the file, record order and date order differ.
    int late = 0;
    tavrin::engine::Date latest{};
    auto block = dbf.readRecords(1, rows);
    const auto dato = *dbf.fieldIndex("DATO");
    for (std::uint32_t i = 0; i < block.size(); ++i) {
        auto value = block.record(i).get(dato);
        if (const auto* date = std::get_if<tavrin::engine::Date>(&value)) {
            if (*date < latest) ++late;
            latest = std::max(latest, *date);
        }
    }
    EXPECT_GT(late, 100);
    EXPECT_GT(dead, 100);
    EXPECT_LT(dead, static_cast<int>(rows) / 3);
    EXPECT_EQ(firstDate, "2023-01-01");
    EXPECT_EQ(lastDate, "2025-12-31");

    // The same demo every time (the header's date aside).
    ASSERT_EQ(run("create --demo '" + path("again") + "'").status, 0);
    EXPECT_EQ(readFile(path("a/b/for.dbf")).substr(4), readFile(path("again/for.dbf")).substr(4));
}

TEST_F(TavrinTool, RowsGivesThatManyRowsAndAnEmptyLogHasOnlyTheNames) {
    ASSERT_EQ(run("create --rows 250 '" + path("r") + "'").status, 0);
    tavrin::engine::DbfFile dbf(tavrin::engine::realFileSystem(), path("r/for.dbf"),
                                {.readOnly = true});
    EXPECT_EQ(dbf.recordCount(), 250u);
    EXPECT_EQ(dbf.header().version, 0x03);
    EXPECT_EQ(dbf.header().languageDriver, 0x57);

    ASSERT_EQ(run("create '" + path("e") + "'").status, 0);
    ToolRun dumped = run("dump '" + path("e") + "'");
    EXPECT_EQ(dumped.status, 0);
    EXPECT_EQ(dumped.out, std::string(kHeaderLine) + "\n");
}

TEST_F(TavrinTool, DumpsAFeedingLogThatAnotherProgramWrote) {
    tavrin::support::copyFixtureLog(path("log"));
    ToolRun dumped = run("dump '" + path("log") + "'");
    ASSERT_EQ(dumped.status, 0) << dumped.err;
    auto lines = split(dumped.out, '\n');
    ASSERT_EQ(lines.size(), 1u + 296);
    const std::set<std::string> shown(lines.begin() + 1, lines.end());
    EXPECT_TRUE(shown.count("1999-01-15\t16\t131.53\tXL\t\t\t6035.95"));
    EXPECT_TRUE(shown.count("1998-12-31\t16\t104.27\tXXL\t12\t11.04\t"));
    EXPECT_TRUE(shown.count("2000-09-04\t21\t129.54\tTØRRFOR\t\t\t6470.37"));
    EXPECT_FALSE(shown.count("2000-05-24\t18\t159.12\tMAKRELL\t\t\t4815.76"));  // deleted
}

// An index whose root points twice at its first leaf: the reading commands whose rows lie there
// stop with the index error, naming the tag and the cure, and show no row twice; check finds it.
TEST_F(TavrinTool, ReadingCommandsReportAWrongChildInsteadOfShowingRowsTwice) {
    ASSERT_EQ(run("create --rows 2000 '" + path("x") + "'").status, 0);
    std::string mdx = readFile(path("x/for.mdx"));
    auto get32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(mdx[at])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(mdx[at + 1])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(mdx[at + 2])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(mdx[at + 3])) << 24;
    };
    const std::size_t root = std::size_t{get32(4 * 512)} * 512;
    ASSERT_GE(get32(root), 2u) << "the root is an interior node with children";
    mdx.replace(root + 8 + 12, 4, mdx.substr(root + 8, 4));  // child 1 is child 0 again
    std::ofstream(path("x/for.mdx"), std::ios::binary | std::ios::trunc) << mdx;
    const std::string dir = "'" + path("x") + "'";
    for (const std::string& command :
         {"dump " + dir, "export " + dir, "sum " + dir + " 01.01.1900 31.12.2100",
          "report " + dir + " --month 2023-02",
          "chart " + dir + " --from 01.01.2023 --to 31.12.2025 --out '" + path("c.png") + "'"}) {
        SCOPED_TRACE(command);
        const ToolRun r = run(command);
        expectFailure(r);
        EXPECT_NE(r.err.find("«DATO»"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("tavrin-tool reindex"), std::string::npos) << r.err;
    }
    EXPECT_EQ(run("check " + dir).status, 1);
    EXPECT_EQ(readFile(path("x/for.mdx")), mdx);
}

TEST_F(TavrinTool, ErrorsAreOneLineAndStatusOne) {
    ASSERT_EQ(run("create --rows 3 '" + path("x") + "'").status, 0);
    const std::string before = readFile(path("x/for.dbf"));
    const std::string cases[] = {
        "",
        "nonsense",
        "create",
        "create --rows",
        "create --rows 12x '" + path("y") + "'",
        "create --rows -1 '" + path("y") + "'",
        "create --fast '" + path("y") + "'",
        "create '" + path("x") + "'",
        "create --demo '" + path("x") + "'",
        "dump",
        "dump '" + path("nowhere") + "'",
        "dump '" + path("x") + "' '" + path("x") + "'",
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args);
        expectFailure(run(args));
    }
    EXPECT_EQ(readFile(path("x/for.dbf")), before);
    EXPECT_FALSE(fs::exists(path("y/for.dbf")));
    ToolRun refused = run("create '" + path("x") + "'");
    EXPECT_NE(refused.err.find("finnes fra før"), std::string::npos) << refused.err;
}

}  // namespace
