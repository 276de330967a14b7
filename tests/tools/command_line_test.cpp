// The command line of tavrin-tool and of the program: help and version on standard output, the
// README's command table as the tool prints it, wrong calls answered with the command's usage,
// and text arguments checked and brought to one form before they are stored.
#include <gtest/gtest.h>

#include "tool_fixture.h"

namespace {

using namespace tavrin::tools::testing;

// An argument holding bytes a command line cannot type ("a\tb"), given to the tool as they are.
std::string printed(const char* bytes) { return std::string("'") + bytes + "'"; }

// The lines of the code block under the README's "## tavrin-tool".
std::string readmeCommandTable() {
    const std::string readme = readFile(fs::path(TAVRIN_SOURCE_DIR) / "README.md");
    const std::size_t section = readme.find("\n## tavrin-tool\n");
    const std::size_t open = readme.find("```sh\n", section);
    const std::size_t close = readme.find("```\n", open + 6);
    if (section == std::string::npos || open == std::string::npos || close == std::string::npos)
        return "";
    return readme.substr(open + 6, close - open - 6);
}

class CommandLine : public TavrinTool {
protected:
    // Status 0, the text on standard output, nothing on standard error.
    std::string helpOf(const std::string& args) {
        ToolRun r = run(args);
        EXPECT_EQ(r.status, 0) << args << ": " << r.err;
        EXPECT_TRUE(r.err.empty()) << args << ": " << r.err;
        EXPECT_FALSE(r.out.empty()) << args;
        return r.out;
    }
    std::string quoted(const std::string& dir) const { return "'" + path(dir) + "'"; }
};

TEST_F(CommandLine, HelpAndVersionGoToStandardOutputWithStatusZero) {
    const std::string overview = helpOf("--help");
    EXPECT_EQ(helpOf("-h"), overview);
    EXPECT_EQ(helpOf("help"), overview);
    for (const char* command : {"create", "dump", "check", "reindex", "backup", "sum", "add",
                                "export", "report", "chart"}) {
        SCOPED_TRACE(command);
        EXPECT_NE(overview.find(std::string("tavrin-tool ") + command + " "), std::string::npos);
        const std::string usage = helpOf(std::string("help ") + command);
        EXPECT_EQ(usage.rfind(std::string("bruk: tavrin-tool ") + command, 0), 0u) << usage;
        EXPECT_EQ(helpOf(std::string(command) + " --help"), usage);
        EXPECT_EQ(helpOf(std::string(command) + " -h"), usage);
    }
    EXPECT_NE(helpOf("help add").find("--date DATO"), std::string::npos);
    EXPECT_NE(helpOf("help report").find("--pdf FIL.pdf"), std::string::npos);
    EXPECT_EQ(helpOf("--version").rfind("tavrin-tool ", 0), 0u);

    ToolRun unknown = run("help nonsense");
    expectFailure(unknown);
    EXPECT_NE(unknown.err.find("--help"), std::string::npos) << unknown.err;
}

TEST_F(CommandLine, TheProgramAnswersHelpAndVersionWithoutAWindow) {
    for (const std::string args : {"--help", "-h", "--version"}) {
        const ToolRun r = tavrin::support::runProgram(TAVRIN_PROGRAM, args, dir_);
        EXPECT_EQ(r.status, 0) << args << ": " << r.err;
        EXPECT_EQ(r.out.rfind(args == "--version" ? "tavrin " : "bruk: tavrin", 0), 0u)
            << args << ": " << r.out;
    }
}

// Started where there is no window system, the program says so in one Norwegian line and ends
// with status 1, instead of Qt's English words and an abort.
TEST_F(CommandLine, TheProgramWithoutADisplaySaysSoInNorwegian) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows always has its window system";
#else
    const ToolRun r = tavrin::support::runProgram(
        "/usr/bin/env",
        "-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" + std::string(TAVRIN_PROGRAM) + "'",
        dir_);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_EQ(
        r.err,
        "tavrin: Finner ingen skjerm å vise vinduet på. Start programmet fra skrivebordet.\n");
#endif
}

TEST_F(CommandLine, TheReadmesCommandTableIsWhatHelpPrints) {
    const std::string table = readmeCommandTable();
    ASSERT_FALSE(table.empty()) << "README.md has no ```sh block under ## tavrin-tool";
    const std::string overview = helpOf("--help");
    const std::size_t list = overview.find("\n\n");
    ASSERT_NE(list, std::string::npos);
    EXPECT_EQ(table, overview.substr(list + 2));
}

TEST_F(CommandLine, AWrongCallIsOneLineWithTheCommandsUsage) {
    ASSERT_EQ(run("create " + quoted("log")).status, 0);
    const std::string log = quoted("log");
    struct Case {
        std::string args;
        const char* says;   // a part of the message
        const char* usage;  // the command whose usage follows
    };
    const Case cases[] = {
        {"add " + log + " 1 2 s --date 2025-01-01 --date 2025-01-02", "--date er gitt to ganger",
         "add"},
        {"add " + log + " " + printed("1\t2") + " 1 s", "«1\\t2» har et styretegn", "add"},
        {"add " + log + " 1 1 " + printed("S\nM"), "«S\\nM» har et styretegn", "add"},
        {"add " + log + " 1 1 " + printed("S\177"), "«S\\x7f» har et styretegn", "add"},
        {"add " + log + " 1 1", "FORTYPE mangler", "add"},
        {"add " + log + " 1 1 s 2", "UT_VEKT NR mangler", "add"},
        {"add " + log + " 1 1 s 2 3 4 5", "for mange argumenter", "add"},
        {"add " + log + " 1 1 s --date", "--date mangler en verdi", "add"},
        {"export " + log + " --fast", "ukjent valg «--fast»", "export"},
        {"report " + log, "--month mangler", "report"},
        {"report " + log + " --month 2025-03 --csv=1", "--csv tar ingen verdi", "report"},
        {"report " + log + " --month 2025-03 --csv --pdf " + quoted("r.pdf"),
         "går ikke sammen med --csv", "report"},
        {"chart " + log + " --from 01.03.2025 --to 31.03.2025", "--out mangler", "chart"},
        {"backup " + log, "MÅL mangler", "backup"},
        {"dump", "MAPPE mangler", "dump"},
        {"sum " + log + " 01.01.98 31.12.98 1 2", "for mange argumenter", "sum"},
    };
    const std::string before = readFile(path("log/for.dbf"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        ToolRun r = run(c.args);
        expectFailure(r);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(std::string("(bruk: tavrin-tool ") + c.usage + " "), std::string::npos)
            << r.err;
    }
    EXPECT_EQ(readFile(path("log/for.dbf")), before);
    EXPECT_FALSE(fs::exists(path("r.pdf")));
}

TEST_F(CommandLine, AMessageQuotingAVeryLongArgumentShowsItsStart) {
    ASSERT_EQ(run("create " + quoted("log")).status, 0);
    // (Windows gives a program at most 32,767 characters of command line.)
    const std::string huge(30000, 'a');
    for (const std::string& args :
         {"add " + quoted("log") + " " + huge + " 1 s", "add " + quoted("log") + " 1 1 " + huge,
          "export " + quoted("log") + " --from " + huge, "nonsense" + huge}) {
        ToolRun r = run(args);
        expectFailure(r);
        EXPECT_LT(r.err.size(), 500u) << r.err.substr(0, 500);
        EXPECT_NE(r.err.find(std::string(252, 'a') + "…»"), std::string::npos) << r.err;
    }
}

TEST_F(CommandLine, TextIsStoredInNormalFormCAndNumbersDumpWithTheirFieldsDecimals) {
    ASSERT_EQ(run("create " + quoted("log")).status, 0);
    // "kafé" with the é written as e and a combining acute accent (U+0301).
    ToolRun added = run("add " + quoted("log") + " 7 100000 " + printed("kafe\314\201") +
                        " 7 0.5 123456 --date 2025-03-01");
    ASSERT_EQ(added.status, 0) << added.err;
    const auto lines = split(run("dump " + quoted("log")).out, '\n');
    ASSERT_EQ(lines.size(), 2u);
    // FORTYPE is upper-cased as the window does it: a to z, æ, ø and å; é stays.
    EXPECT_EQ(lines[1], "2025-03-01\t7\t100000.00\tKAF\xC3\xA9\t7\t0.50\t123456");
}

TEST_F(CommandLine, OutNamingAFolderSaysSoAndWritesNothing) {
    ASSERT_EQ(run("create --demo " + quoted("log")).status, 0);
    fs::create_directories(path("folder"));
    fs::create_directories(path("folder.png"));
    for (const std::string& args :
         {"export " + quoted("log") + " --out " + quoted("folder"),
          "report " + quoted("log") + " --month 2025-03 --out " + quoted("folder"),
          "report " + quoted("log") + " --month 2025-03 --pdf " + quoted("folder"),
          "chart " + quoted("log") + " --from 01.03.2025 --to 31.03.2025 --out " +
              quoted("folder.png")}) {
        SCOPED_TRACE(args);
        ToolRun r = run(args);
        expectFailure(r);
        EXPECT_NE(r.err.find("er en mappe"), std::string::npos) << r.err;
    }
    EXPECT_TRUE(fs::is_empty(path("folder")));
    EXPECT_TRUE(fs::is_empty(path("folder.png")));
}

}  // namespace
