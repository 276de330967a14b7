// tavrin-tool report --pdf: the monthly report on A4, read back as text with pdftotext and held
// against the text report line by line; page numbers on a report that runs over a page; written
// only when complete. Page 1 of the demo log's report is left as a picture for a person to look
// at: <build>/screenshots/month-report.png.
#include <gtest/gtest.h>

#include <QDate>
#include <fstream>

#include "engine/fs/file.h"
#include "engine/table.h"
#include "tool_fixture.h"

namespace {

using namespace tavrin::tools::testing;

// The text with every run of white space made one space, and trimmed.
std::string squeezed(const std::string& line) {
    std::string out;
    for (char c : line) {
        const bool space = c == ' ' || c == '\t' || c == '\f' || c == '\r';
        if (space && (out.empty() || out.back() == ' ')) continue;
        out += space ? ' ' : c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The report's lines as the text report has them, without its rulers and blank lines.
std::vector<std::string> contentLines(const std::string& text) {
    std::vector<std::string> lines;
    for (const std::string& line : split(text, '\n')) {
        const std::string s = squeezed(line);
        if (!s.empty() && s.find_first_not_of('-') != std::string::npos) lines.push_back(s);
    }
    return lines;
}

class ReportPdf : public TavrinTool {
protected:
    std::string log() const { return "'" + path("log") + "'"; }

    // pdftotext of the file, page by page (pages end with a form feed).
    std::vector<std::string> pdfPages(const std::string& pdf) {
        const std::string command = "pdftotext -layout '" + pdf + "' '" + path("pdf.txt") + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::vector<std::string> pages = split(readFile(path("pdf.txt")), '\f');
        while (!pages.empty() &&
               squeezed(pages.back()).find_first_not_of('\n') == std::string::npos)
            pages.pop_back();
        return pages;
    }

    std::string made() const {
        return "Laget " + QDate::currentDate().toString("dd.MM.yyyy").toStdString();
    }
};

TEST_F(ReportPdf, DemoLogsReportReadsBackAsTheTextReport) {
    ASSERT_EQ(run("create --demo " + log()).status, 0);
    const ToolRun text = run("report " + log() + " --month 2025-03");
    ASSERT_EQ(text.status, 0) << text.err;
    const ToolRun pdf = run("report " + log() + " --month 2025-03 --pdf '" + path("r.pdf") + "'");
    ASSERT_EQ(pdf.status, 0) << pdf.err;
    EXPECT_TRUE(pdf.out.empty());
    EXPECT_EQ(readFile(path("r.pdf")).rfind("%PDF-", 0), 0u);
#ifdef _WIN32
    GTEST_SKIP() << "pdftotext, which reads the PDF back, is a program of the build machine; the "
                    "Linux run reads what the same code writes";
#endif

    const std::vector<std::string> pages = pdfPages(path("r.pdf"));
    ASSERT_EQ(pages.size(), 1u);
    std::vector<std::string> shown = contentLines(pages[0]);
    // The title, the folder, the table as the text report has it, the date it was made.
    const std::vector<std::string> expected = contentLines(text.out);
    ASSERT_GE(shown.size(), expected.size() + 2);
    EXPECT_EQ(shown[0], expected[0]);
    EXPECT_EQ(shown[1], "Mappe: " + path("log"));
    EXPECT_EQ(std::vector<std::string>(shown.begin() + 2, shown.begin() + 1 + expected.size()),
              std::vector<std::string>(expected.begin() + 1, expected.end()));
    EXPECT_EQ(shown.back(), made());
    EXPECT_EQ(expected.back().rfind("alle kar ", 0), 0u);

    const std::string picture = std::string(TAVRIN_BUILD_DIR) + "/screenshots/month-report";
    fs::create_directories(fs::path(picture).parent_path());
    const std::string command =
        "pdftoppm -png -r 100 -f 1 -l 1 -singlefile '" + path("r.pdf") + "' '" + picture + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(fs::exists(picture + ".png"));
}

TEST_F(ReportPdf, AReportOverAPageHasTheTitlesOnEveryPageAndPageNumbers) {
    ASSERT_EQ(run("create " + log()).status, 0);
    {
        auto& files = tavrin::engine::realFileSystem();
        auto table = tavrin::engine::Table::open(files, path("log/for.dbf"));
        for (int tank = 1; tank <= 150; ++tank) {
            tavrin::engine::Record record = table->blankRecord();
            record.set(0, tavrin::engine::Date{2025, 3, 1 + tank % 28});
            record.set(1, std::to_string(tank));
            record.set(2, 10.0 + tank);
            record.set(3, std::string(tank % 2 ? "SILD" : "MAKRELL"));
            table->append(record);
        }
    }
    const ToolRun text = run("report " + log() + " --month 2025-03");
    ASSERT_EQ(text.status, 0) << text.err;
    ASSERT_EQ(run("report " + log() + " --month 2025-03 --pdf '" + path("r.pdf") + "'").status, 0);
    EXPECT_EQ(readFile(path("r.pdf")).rfind("%PDF-", 0), 0u);
#ifdef _WIN32
    GTEST_SKIP() << "pdftotext, which reads the PDF back, is a program of the build machine; the "
                    "Linux run reads what the same code writes";
#endif

    const std::vector<std::string> expected = contentLines(text.out);
    const std::vector<std::string> pages = pdfPages(path("r.pdf"));
    ASSERT_GE(pages.size(), 2u);
    std::vector<std::string> rows;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p + 1);
        const std::vector<std::string> shown = contentLines(pages[p]);
        ASSERT_GE(shown.size(), 5u);
        EXPECT_EQ(shown[0], expected[0]);  // the title
        EXPECT_EQ(shown[2], expected[1]);  // the column titles
        const std::string number =
            "side " + std::to_string(p + 1) + " av " + std::to_string(pages.size());
        EXPECT_EQ(shown.back(), made() + " " + number);
        rows.insert(rows.end(), shown.begin() + 3, shown.end() - 1);
    }
    EXPECT_EQ(rows, std::vector<std::string>(expected.begin() + 2, expected.end()));
}

TEST_F(ReportPdf, WrittenOnlyWhenComplete) {
    ASSERT_EQ(run("create --demo " + log()).status, 0);
    {
        std::ofstream older(path("r.pdf"));
        older << "older";
    }
    for (const std::string& args :
         {"report " + log() + " --month 2025-13 --pdf '" + path("r.pdf") + "'",
          "report '" + path("nowhere") + "' --month 2025-03 --pdf '" + path("r.pdf") + "'"}) {
        SCOPED_TRACE(args);
        expectFailure(run(args));
        EXPECT_EQ(readFile(path("r.pdf")), "older");
    }
    expectFailure(run("report " + log() + " --month 2025-03 --pdf '" + path("log/for.dbf") + "'"));
    EXPECT_EQ(readFile(path("log/for.dbf")).rfind("\x03", 0), 0u);
}

}  // namespace
