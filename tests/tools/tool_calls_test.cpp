// tavrin-tool as those who look after the data call it: a table of calls, good and bad, each
// judged by its status, what it printed on standard output and standard error, and what it
// wrote (the log stays byte for byte as it was unless the call adds a row; no file is left by a
// refused call). The tool speaks one way: Norwegian verdicts, dates in the window's form or as
// 2025-03-01, tank numbers that are whole numbers, periods that run forwards, folders that are
// folders, and paths in the system's own form.
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <fstream>

#include "engine/dbf/dbf_file.h"
#include "engine/dbf/dbf_format.h"
#include "engine/fs/file.h"
#include "tool_fixture.h"

namespace {

using namespace tavrin::tools::testing;

// A path as the tool shows it: with the system's separators.
std::string shown(std::string path) {
#ifdef _WIN32
    std::replace(path.begin(), path.end(), '/', '\\');
#endif
    return path;
}

class ToolCalls : public TavrinTool {
protected:
    void SetUp() override {
        TavrinTool::SetUp();
        ASSERT_EQ(run("create " + q("log")).status, 0);
        for (const char* row : {"1 100 s 2 1.5 '' --date 2025-03-01", "2 50 m --date 2025-03-02",
                                "1 25 s --date 2025-03-31"})
            ASSERT_EQ(run("add " + q("log") + " " + row).status, 0) << row;
        std::ofstream(path("fil.txt")) << "ikke en mappe";
    }

    std::string q(const std::string& name) const { return "'" + path(name) + "'"; }
    std::string logFiles() { return readFile(path("log/for.dbf")) + readFile(path("log/for.mdx")); }
    std::vector<std::string> dumpLines() { return split(run("dump " + q("log")).out, '\n'); }
};

// Calls that only read or are refused: the log stays as it was and no file is written.
TEST_F(ToolCalls, EachCallIsJudgedByStatusOutputAndWhatItLeaves) {
    const std::string log = q("log");
    const std::string out = " --out " + q("ut.fil");
    const std::string png = " --out " + q("ut.png");
    struct Call {
        std::string args;
        int status;
        std::string says;  // a part of stdout (status 0) or of the one line on stderr (status 1)
    };
    const std::string notADate = " er ikke en dato (skriv 01.03.2025, 1.3.25 eller 2025-03-01).";
    const std::string notATank = " er ikke et kar nr. (et helt tall fra 1, eller 0 for alle kar).";
    const std::string reversed = "Perioden begynner etter at den slutter: ";
    const std::string aFile = "«" + shown(path("fil.txt")) + "» er en fil, ikke en mappe.";
    const Call calls[] = {
        // Verdicts and usage in Norwegian.
        {"check " + log, 0, "ok: 3 poster, 0 slettet, 1 tagg\n"},
        {"--help", 0, "bruk: tavrin-tool KOMMANDO ARGUMENTER... [VALG...]\n"},
        {"help backup", 0, "bruk: tavrin-tool backup MAPPE MÅL\n"},
        {"help report", 0, "  --month ÅÅÅÅ-MM  måneden (2025-03)\n"},
        {"help sum", 0, "alt som ikke er et helt tall, alle kar"},
        {"help", 0, "tavrin-tool help KOMMANDO\n"},
        // Dates in the window's form and as 2025-03-01, one way in every command.
        {"sum " + log + " 01.03.2025 31.03.2025", 0, "[175.0]\n"},
        {"sum " + log + " 2025-03-01 2025-03-31", 0, "[175.0]\n"},
        {"sum " + log + " 1.3.25 2025-03-30", 0, "[150.0]\n"},
        {"export " + log + " --from 2025-03-02 --to 31.03.25", 0, "02.03.2025;2;50,00"},
        {"sum " + log + " 2025-02-30 31.03.2025", 1, "FRA: «2025-02-30»" + notADate},
        {"sum " + log + " 01.03.2025 2025-3-31", 1, "TIL: «2025-3-31»" + notADate},
        {"export " + log + " --from 31.02.2025" + out, 1, "--from: «31.02.2025»" + notADate},
        {"chart " + log + " --from 1.3.25 --to 2025-03-32" + png, 1,
         "--to: «2025-03-32»" + notADate},
        {"report " + log + " --month 03.2025" + out, 1,
         "--month: «03.2025» er ikke en måned (skriv den som ÅÅÅÅ-MM, for eksempel 2025-03)."},
        // Tank numbers: whole numbers of 1 or more, 0 for all; the sum keeps the window's rule.
        {"export " + log + " --tank 0", 0, "31.03.2025;1;25,00"},
        {"export " + log + " --tank 2", 0, "02.03.2025;2;50,00"},
        {"export " + log + " --tank -3" + out, 1, "--tank: «-3»" + notATank},
        {"export " + log + " --tank 2.5" + out, 1, "--tank: «2.5»" + notATank},
        {"chart " + log + " --from 1.3.25 --to 31.3.25 --tank x" + png, 1,
         "--tank: «x»" + notATank},
        {"sum " + log + " 01.03.2025 31.03.2025 1", 0, "[125.0]\n"},
        {"sum " + log + " 01.03.2025 31.03.2025 abc", 0, "[175.0]\n"},
        // A period that starts after it ends, in every command that takes one.
        {"sum " + log + " 01.04.2025 31.03.2025", 1,
         reversed + "«01.04.2025» er etter «31.03.2025»."},
        {"export " + log + " --from 2025-04-01 --to 2025-03-31" + out, 1,
         reversed + "«2025-04-01» er etter «2025-03-31»."},
        {"chart " + log + " --from 02.03.2025 --to 01.03.2025" + png, 1, reversed},
        // A file where a folder is wanted.
        {"export " + q("fil.txt"), 1, aFile},
        {"sum " + q("fil.txt") + " 1.1.25 1.2.25", 1, aFile},
        {"reindex " + q("fil.txt"), 1, aFile},
        {"backup " + log + " " + q("fil.txt"), 1, aFile},
        {"check " + q("fil.txt"), 1,
         "«" + shown(path("fil.txt")) + "» er verken en mappe eller en .dbf-fil."},
        {"dump " + q("fil.txt"), 1, "er verken en mappe eller en .dbf-fil."},
        // A folder that is not there, or holds no log, named in the system's form.
        {"check " + q("borte/logg"), 1, "Mappen «" + shown(path("borte/logg")) + "» finnes ikke."},
        {"backup " + q("borte/logg") + " " + q("kopier"), 1, "finnes ikke"},
        {"check " + q("."), 1, "Loggen for.dbf finnes ikke i mappen «"},
        // A new folder for backups only where its own folder is there.
        {"backup " + log + " " + q("borte/kopier"), 1,
         "Mappen «" + shown(path("borte")) + "» finnes ikke, så «" + shown(path("borte/kopier")) +
             "» kan ikke lages der."},
    };
    const std::string before = logFiles();
    for (const Call& c : calls) {
        SCOPED_TRACE(c.args);
        const ToolRun r = run(c.args);
        if (c.status == 0) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(r.err.empty()) << r.err;
            EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        } else {
            expectFailure(r);
            EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        }
    }
    EXPECT_EQ(logFiles(), before);
    EXPECT_FALSE(fs::exists(path("ut.fil")));
    EXPECT_FALSE(fs::exists(path("ut.png")));
    EXPECT_FALSE(fs::exists(path("borte")));
    EXPECT_FALSE(fs::exists(path("kopier")));
}

// One word for one thing: "mappe", "post" for a row of the log, "fôring".
TEST_F(ToolCalls, TheHelpTextsUseTheProgramsWords) {
    std::vector<std::string> texts{run("--help").out,
                                   tavrin::support::runProgram(TAVRIN_PROGRAM, "--help", dir_).out};
    for (const char* command : {"create", "dump", "check", "reindex", "backup", "sum", "add",
                                "export", "report", "chart"})
        texts.push_back(run(std::string("help ") + command).out);
    for (const std::string& text : texts) {
        ASSERT_FALSE(text.empty());
        const QString lower = QString::fromStdString(text).toLower();
        for (const char* word : {"katalog", "føring", " rad ", " rader", " raden", "radens"})
            EXPECT_FALSE(lower.contains(QString::fromUtf8(word))) << word << " in\n" << text;
    }
}

// help COMMAND shows every line whole: the left column as wide as its widest entry.
TEST_F(ToolCalls, HelpOfEveryCommandEndsWithItsWholeHelpLine) {
    for (const char* command : {"create", "dump", "check", "reindex", "backup", "sum", "add",
                                "export", "report", "chart"}) {
        SCOPED_TRACE(command);
        const ToolRun r = run(std::string("help ") + command);
        ASSERT_EQ(r.status, 0);
        const std::vector<std::string> lines = split(r.out, '\n');
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().find("  -h, --help "), 0u) << lines.back();
        EXPECT_NE(lines.back().find(" denne teksten"), std::string::npos) << lines.back();
        // Every entry's text starts in the same column, counted in characters.
        std::size_t column = std::string::npos;
        for (const std::string& line : lines) {
            if (line.rfind("  ", 0) != 0) continue;
            const std::size_t gap = line.find("  ", 2);
            ASSERT_NE(gap, std::string::npos) << line;
            const std::size_t text =
                QString::fromStdString(line.substr(0, line.find_first_not_of(' ', gap))).size();
            if (column == std::string::npos) column = text;
            EXPECT_EQ(text, column) << line;
        }
    }
}

// add takes the window's date forms and 2025-03-01, and a decimal comma or a point; a tank that
// is not a whole number of 1 or more, a number or date it cannot read, adds nothing.
TEST_F(ToolCalls, AddTakesTheFormsStaffTypeAndRefusesTheRestWithoutAWrite) {
    const std::string log = q("log");
    for (const char* args :
         {"3 12,5 s 1 0,25 '' --date 01.03.2025", "3 12.5 s 1 0.25 '' --date 1.3.25",
          "' 3' 12.5 s 1 0.25 '' --date 2025-03-01"}) {
        SCOPED_TRACE(args);
        const ToolRun r = run("add " + log + " " + args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.err.empty()) << r.err;
    }
    const std::vector<std::string> rows = dumpLines();
    ASSERT_EQ(rows.size(), 1u + 6);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "2025-03-01\t3\t12.50\tSILD\t1\t0.25\t"), 3)
        << run("dump " + log).out;

    struct Refused {
        const char* args;
        const char* says;
    };
    const std::string before = logFiles();
    for (const Refused& c : {
             Refused{"0 1 s", "KARNR: «0» er ikke et kar nr. (et helt tall fra 1)."},
             Refused{"Ø1 1 s", "KARNR: «Ø1» er ikke et kar nr."},
             Refused{"'' 1 s", "KARNR: «» er ikke et kar nr."},
             Refused{"-2 1 s", "KARNR: «-2» er ikke et kar nr."},
             Refused{"1 1,2.5 s", "FORMENGDE: «1,2.5» er ikke et tall (skriv 12,5 eller 12.5)."},
             Refused{"1 1 s x 0 1", "UT_ANTALL: «x» er ikke et tall"},
             Refused{"1 1 s --date 2025-02-29", "--date: «2025-02-29» er ikke en dato"},
             Refused{"1 1 s --date '01.03.2025 12:00'",
                     "--date: «01.03.2025 12:00» er ikke en dato"},
         }) {
        SCOPED_TRACE(c.args);
        const ToolRun r = run("add " + log + " " + c.args);
        expectFailure(r);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    EXPECT_EQ(logFiles(), before);
}

// A feed type given with a trailing space is no short code: it is stored upper-cased as given.
TEST_F(ToolCalls, AFeedTypeWithATrailingSpaceIsNoShortCode) {
    ASSERT_EQ(run("add " + q("log") + " 4 10 's ' --date 2025-03-05").status, 0);
    const std::vector<std::string> rows = dumpLines();
    EXPECT_NE(std::find(rows.begin(), rows.end(), "2025-03-05\t4\t10.00\tS\t\t\t"), rows.end())
        << run("dump " + q("log")).out;
}

// A backup goes into a folder that is there or one new folder; the copy is checked and dumped
// where it lies, as its own log.
TEST_F(ToolCalls, ABackupGoesIntoOneNewFolderAndIsCheckedWhereItLies) {
    const ToolRun backup = run("backup " + q("log") + " " + q("kopier"));
    ASSERT_EQ(backup.status, 0) << backup.err;
    EXPECT_TRUE(backup.err.empty()) << backup.err;
    const std::vector<std::string> copies = split(backup.out, '\n');
    ASSERT_EQ(copies.size(), 2u) << backup.out;
    EXPECT_EQ(copies[0].rfind(shown(path("kopier/for-")), 0), 0u) << copies[0];
    EXPECT_EQ(copies[0].substr(copies[0].size() - 4), ".dbf");

    const ToolRun checked = run("check '" + copies[0] + "'");
    EXPECT_EQ(checked.status, 0) << checked.err;
    EXPECT_EQ(checked.out, "ok: 3 poster, 0 slettet, 1 tagg\n");
    const ToolRun dumped = run("dump '" + copies[0] + "'");
    EXPECT_EQ(dumped.status, 0) << dumped.err;
    EXPECT_EQ(dumped.out, run("dump " + q("log")).out);

    // Into the folder that is now there, a second copy beside the first.
    ASSERT_EQ(run("backup " + q("log") + " " + q("kopier")).status, 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(path("kopier")), fs::directory_iterator()), 4);

    const ToolRun reindexed = run("reindex " + q("log"));
    EXPECT_EQ(reindexed.status, 0) << reindexed.err;
    EXPECT_EQ(reindexed.out, "ok: 3 poster, tagg DATO\n");
}

// A damaged, held or index-less log: the one line names the file by its path in the folder and
// says what to do, with the folder in the command it names.
TEST_F(ToolCalls, AMessageAboutADamagedOrHeldLogNamesItsFolderAndTheCure) {
    for (const char* name : {"skadet", "indeks", "uten-indeks", "holdt"})
        ASSERT_EQ(run("create --rows 20 " + q(name)).status, 0);
    {
        std::fstream dbf(path("skadet/for.dbf"), std::ios::in | std::ios::out | std::ios::binary);
        dbf.seekp(8);
        dbf.write("\xFF\xFF", 2);  // the header's length
    }
    std::ofstream(path("indeks/for.mdx"), std::ios::binary | std::ios::trunc)
        << std::string(600, '\xFF');
    fs::remove(path("uten-indeks/for.mdx"));
    {
        tavrin::engine::DbfFile dbf(tavrin::engine::realFileSystem(), path("holdt/for.dbf"));
        dbf.append(dbf.blankRecord());  // rows the index never got, more than the newest
        dbf.append(dbf.blankRecord());
    }
    auto held = tavrin::engine::realFileSystem().open(path("holdt/for.dbf"),
                                                      tavrin::engine::OpenMode::ReadWrite);
    ASSERT_TRUE(
        held->tryLock(tavrin::engine::dbf::kOpenLock.offset, 1, tavrin::engine::LockKind::Shared));

    const std::string damaged = shown(path("skadet/for.dbf")) + ": Filen er kortere enn filhodet";
    const std::string check =
        "Kjør «tavrin-tool check " + shown(path("skadet")) + "» for å se hva som er galt.";
    struct Call {
        std::string args;
        std::string starts;  // after "tavrin-tool: "
        std::string ends;
    };
    const Call calls[] = {
        {"export " + q("skadet"), damaged, check},
        {"add " + q("skadet") + " 1 2 s", damaged, check},
        {"reindex " + q("skadet"), damaged, check},
        {"sum " + q("indeks") + " 1.1.25 31.1.25",
         shown(path("indeks/for.mdx")) + ": Indeksen er skadet",
         "Kjør «tavrin-tool reindex " + shown(path("indeks")) +
             "» for å bygge indeksen opp igjen."},
        {"dump " + q("uten-indeks"), shown(path("uten-indeks/for.mdx")) + ": ",
         "Kjør «tavrin-tool reindex " + shown(path("uten-indeks")) + "» for å lage den."},
        {"report " + q("holdt") + " --month 2025-03", shown(path("holdt/for.mdx")) + ": ",
         "Åpne tabellen for skriving, eller kjør «tavrin-tool reindex " + shown(path("holdt")) +
             "», så bygges indeksen opp på nytt."},
        {"add " + q("holdt") + " 1 2 s", shown(path("holdt/for.mdx")) + ": ",
         "eller kjør «tavrin-tool reindex " + shown(path("holdt")) + "»."},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.args);
        const ToolRun r = run(c.args);
        expectFailure(r);
        const std::string line = r.err.substr(0, r.err.find('\n'));
        EXPECT_EQ(line.rfind("tavrin-tool: " + c.starts, 0), 0u) << line;
        EXPECT_TRUE(line.size() > c.ends.size() &&
                    line.substr(line.size() - c.ends.size()) == c.ends)
            << line;
    }
}

}  // namespace
