// tavrin-tool check and dump run as programs on a created log, on the TDbf fixture and on logs
// whose index or table was changed behind the index's back.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/mdx/mdx_format.h"

namespace tavrin::engine {
namespace {

namespace stdfs = std::filesystem;

std::string slurp(const stdfs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void spit(const stdfs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

class ToolOnTable : public ::testing::Test {
protected:
    void SetUp() override {
        dir = stdfs::temp_directory_path() /
              ("tavrin-check-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        stdfs::remove_all(dir);
        stdfs::create_directories(dir);
    }
    void TearDown() override { stdfs::remove_all(dir); }

    std::pair<int, std::string> run(const std::string& args) {
        std::string command = std::string("'") + TAVRIN_TOOL + "' " + args + " >'" +
                              (dir / "out").string() + "' 2>&1";
        int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(dir / "out")};
    }
    std::string log() const { return "'" + (dir / "log").string() + "'"; }

    stdfs::path dir;
};

TEST_F(ToolOnTable, CreatedLogChecksAndDumpsInDateOrder) {
    ASSERT_EQ(run("create --rows 3000 " + log()).first, 0);
    auto [status, out] = run("check " + log());
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out.rfind("ok: 3000 rows, ", 0), 0u) << out;
    EXPECT_NE(out.find(" deleted, 1 tags\n"), std::string::npos) << out;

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
    stdfs::create_directories(dir / "log");
    for (const char* f : {"for.dbf", "for.mdx"})
        stdfs::copy_file(std::string(TAVRIN_FIXTURES) + "/feeding-log-dtos/" + f, dir / "log" / f);
    auto [status, out] = run("check " + log());
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "ok: 300 rows, 4 deleted, 1 tags\n");
}

TEST_F(ToolOnTable, CheckNamesEachFaultAndChangesNothing) {
    ASSERT_EQ(run("create --rows 500 " + log()).first, 0);
    const std::string mdx = slurp(dir / "log/for.mdx");
    const std::string dbf = slurp(dir / "log/for.dbf");
    const auto bytes = [](const std::string& s) {
        return std::vector<std::uint8_t>(s.begin(), s.end());
    };
    const std::uint32_t root = mdx::get32(bytes(mdx), 4 * 512);
    const std::uint32_t leaf = mdx::get32(bytes(mdx), root * 512 + 8);
    struct Case {
        const char* name;
        std::string mdx, dbf;
        const char* says;
    };
    std::vector<Case> cases;
    {
        std::string m = mdx;  // the first leaf's first two entries swap record numbers
        std::swap_ranges(m.begin() + leaf * 512 + 8, m.begin() + leaf * 512 + 12,
                         m.begin() + leaf * 512 + 20);
        cases.push_back({"record numbers swapped", m, dbf, "stemmer ikke"});
    }
    {
        std::string m = mdx;  // an interior key that is not its child's highest
        m[root * 512 + 12] = static_cast<char>(m[root * 512 + 12] + 1);
        cases.push_back({"interior key", m, dbf, "høyeste"});
    }
    {
        std::string m = mdx;
        std::string d = dbf;
        const std::size_t header = static_cast<unsigned char>(dbf[8]) | (dbf[9] << 8);
        d.replace(header + 1, 8, "19000101");  // record 1's date changed behind the index
        cases.push_back({"date changed behind the index", m, d, "stemmer ikke"});
    }
    {
        std::string m = mdx;  // free chain pointing into the tree
        std::string r(4, '\0');
        for (int i = 0; i < 4; ++i) r[i] = static_cast<char>(leaf >> (8 * i));
        m.replace(36, 4, r);
        cases.push_back({"free block in use", m, dbf, "brukt to ganger"});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        spit(dir / "log/for.mdx", c.mdx);
        spit(dir / "log/for.dbf", c.dbf);
        auto [status, out] = run("check " + log());
        EXPECT_EQ(status, 1);
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_EQ(out.find("ok:"), std::string::npos) << out;
        EXPECT_EQ(slurp(dir / "log/for.mdx"), c.mdx);
        EXPECT_EQ(slurp(dir / "log/for.dbf"), c.dbf);
    }
}

}  // namespace
}  // namespace tavrin::engine
