// tavrin-tool check and dump run as programs on a created log, on the TDbf fixture and on logs
// whose index or table was changed behind the index's back.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "engine/dbf/dbf_format.h"
#include "engine/mdx/index_key.h"
#include "engine/mdx/mdx_format.h"
#include "support/files.h"
#include "support/temp_directory.h"
#include "support/tool_run.h"

namespace tavrin::engine {
namespace {

using support::readFile;
using support::writeFile;

class ToolOnTable : public ::testing::Test {
protected:
    // The status, and what the tool printed on both streams, standard output first.
    std::pair<int, std::string> run(const std::string& args) {
        support::ToolRun r = support::runTool(args, dir);
        return {r.status, r.out + r.err};
    }
    std::string log() const { return "'" + dir.file("log") + "'"; }

    support::TempDirectory dir{"tavrin-check"};
};

TEST_F(ToolOnTable, CreatedLogChecksAndDumpsInDateOrder) {
    ASSERT_EQ(run("create --rows 3000 " + log()).first, 0);
    auto [status, out] = run("check " + log());
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out.rfind("ok: 3000 poster, ", 0), 0u) << out;
    EXPECT_NE(out.find(" slettet, 1 tagg\n"), std::string::npos) << out;

    auto [dumped, text] = run("dump " + log());
    ASSERT_EQ(dumped, 0);
    std::istringstream lines(text);
    std::string line, previous;
    std::getline(lines, line);  // field names
    int rows = 0;
    while (std::getline(lines, line)) {
        std::string date = line.substr(0, line.find('\t'));
        EXPECT_LE(previous, date) << "row " << rows;
        previous = date;
        ++rows;
    }
    EXPECT_GT(rows, 2900);
}

TEST_F(ToolOnTable, CheckPassesTheTdbfFixture) {
    support::copyFixtureLog(dir.path() / "log");
    auto [status, out] = run("check " + log());
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "ok: 300 poster, 4 slettet, 1 tagg\n");
}

TEST_F(ToolOnTable, CheckNamesEachFaultAndChangesNothing) {
    ASSERT_EQ(run("create --rows 500 " + log()).first, 0);
    const std::string mdx = readFile(dir.path() / "log/for.mdx");
    const std::string dbf = readFile(dir.path() / "log/for.dbf");
    const auto bytes = [](const std::string& s) {
        return std::vector<std::uint8_t>(s.begin(), s.end());
    };
    using namespace mdx;
    const std::size_t kGroup = groupLengthFor(kDateKeyLength);  // one entry of a DATO node
    const auto at = [](std::uint32_t page) { return std::size_t{page} * kPageBytes; };
    const std::uint32_t root = get32(bytes(mdx), at(kHeaderPages) + tag::kRoot);
    const std::uint32_t leaf = get32(bytes(mdx), at(root) + node::kEntries);
    struct Case {
        const char* name;
        std::string mdx, dbf;
        const char* says;
    };
    std::vector<Case> cases;
    {
        std::string m = mdx;  // the first leaf's first two entries swap record numbers
        const std::size_t first = at(leaf) + node::kEntries;
        std::swap_ranges(m.begin() + first, m.begin() + first + node::kEntryKey,
                         m.begin() + first + kGroup);
        cases.push_back({"record numbers swapped", m, dbf, "stemmer ikke"});
    }
    {
        std::string m = mdx;  // an interior key that is not its child's highest
        const std::size_t key = at(root) + node::kEntries + node::kEntryKey;
        m[key] = static_cast<char>(m[key] + 1);
        cases.push_back({"interior key", m, dbf, "høyeste"});
    }
    {
        std::string m = mdx;
        std::string d = dbf;
        const std::size_t header = get16(bytes(dbf), engine::dbf::header::kHeaderLength);
        d.replace(header + 1, 8, "19000101");  // record 1's date changed behind the index
        cases.push_back({"date changed behind the index", m, d, "stemmer ikke"});
    }
    {
        std::string m = mdx;  // free chain pointing into the tree
        std::vector<std::uint8_t> b = bytes(m);
        put32(b, header::kFirstFree, leaf);
        m.assign(b.begin(), b.end());
        cases.push_back({"free block in use", m, dbf, "brukt to ganger"});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir.path() / "log/for.mdx", c.mdx);
        writeFile(dir.path() / "log/for.dbf", c.dbf);
        auto [status, out] = run("check " + log());
        EXPECT_EQ(status, 1);
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_EQ(out.find("ok:"), std::string::npos) << out;
        EXPECT_EQ(readFile(dir.path() / "log/for.mdx"), c.mdx);
        EXPECT_EQ(readFile(dir.path() / "log/for.dbf"), c.dbf);
    }
}

// The verdict comes first, then at most 20 faults and how many more there are, then the notes;
// a note alone does not fail the check.
TEST_F(ToolOnTable, CheckGivesTheVerdictFirstAtMostTwentyFaultsAndTheNotes) {
    ASSERT_EQ(run("create --rows 30 " + log()).first, 0);
    std::string dbf = readFile(dir.path() / "log/for.dbf");
    const std::size_t header = static_cast<unsigned char>(dbf[8]) | (dbf[9] << 8);
    const std::size_t length = static_cast<unsigned char>(dbf[10]) | (dbf[11] << 8);
    dbf.resize(header + 30 * length);
    dbf += "\x1A and more";
    writeFile(dir.path() / "log/for.dbf", dbf);
    {
        auto [status, out] = run("check " + log());
        EXPECT_EQ(status, 0);
        EXPECT_EQ(out.rfind("ok: 30 poster, ", 0), 0u) << out;
        EXPECT_NE(out.find("\nmerk: Etter siste post ligger 10 byte"), std::string::npos) << out;
    }
    for (std::size_t r = 0; r < 30; ++r) dbf.replace(header + r * length + 13, 10, "   1,200.0");
    writeFile(dir.path() / "log/for.dbf", dbf);
    auto [status, out] = run("check " + log());
    EXPECT_EQ(status, 1);
    std::istringstream lines(out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "feil: 30 feil i loggen");
    for (int i = 1; i <= 20; ++i) {
        std::getline(lines, line);
        EXPECT_EQ(line.rfind("Post ", 0), 0u) << line;
        EXPECT_NE(line.find("«1,200.0», som ikke er et tall."), std::string::npos) << line;
    }
    std::getline(lines, line);
    EXPECT_EQ(line, "... og 10 feil til");
    std::getline(lines, line);
    EXPECT_EQ(line.rfind("merk: ", 0), 0u) << line;
}

}  // namespace
}  // namespace tavrin::engine
