// tavrin-tool report --pdf: the monthly report on A4, read back as text with pdftotext and held
// against the text report line by line; page numbers on a report that runs over a page; written
// only when complete. Page 1 of the demo log's report is left as a picture for a person to look
// at: <build>/screenshots/month-report.png.
#include <gtest/gtest.h>

#include <QDate>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>

#include "engine/fs/file.h"
#include "engine/table.h"
#include "tool_fixture.h"

namespace {

using namespace tavrin::tools::testing;

constexpr char kUnits[] = "For mengde og død vekt i kg, død antall i stk.";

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

// A page as pdftotext -bbox gives it: its size, and its words in lines (by their top), each
// line's words in cells (words closer than half their height apart are one cell).
struct PdfPage {
    double width = 0, height = 0;
    double left = 1e9, right = 0, top = 1e9, bottom = 0;  // of all its words
    std::vector<std::vector<std::string>> lines;
};

std::vector<PdfPage> pdfCells(const std::string& text) {
    struct Word {
        double x0, y0, x1, y1;
        std::string text;
    };
    std::vector<PdfPage> pages;
    std::vector<Word> words;
    auto finish = [&] {
        if (pages.empty()) return;
        std::sort(words.begin(), words.end(), [](const Word& a, const Word& b) {
            return a.y0 < b.y0 - 1 || (std::abs(a.y0 - b.y0) <= 1 && a.x0 < b.x0);
        });
        PdfPage& page = pages.back();
        const Word* previous = nullptr;
        for (const Word& w : words) {
            page.left = std::min(page.left, w.x0);
            page.right = std::max(page.right, w.x1);
            page.top = std::min(page.top, w.y0);
            page.bottom = std::max(page.bottom, w.y1);
            if (!previous || std::abs(w.y0 - previous->y0) > 1)
                page.lines.push_back({w.text});
            else if (w.x0 - previous->x1 < (w.y1 - w.y0) / 2)
                page.lines.back().back() += " " + w.text;
            else
                page.lines.back().push_back(w.text);
            previous = &w;
        }
        words.clear();
    };
    auto number = [](const std::string& text) {
        double value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        return value;
    };
    const std::regex pageTag(R"re(<page width="([0-9.]+)" height="([0-9.]+)">)re");
    const std::regex wordTag(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" )re"
                             R"re(xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    std::smatch m;
    for (const std::string& line : split(text, '\n')) {
        if (std::regex_search(line, m, pageTag)) {
            finish();
            pages.push_back({number(m[1]), number(m[2])});
        } else if (std::regex_search(line, m, wordTag)) {
            words.push_back({number(m[1]), number(m[2]), number(m[3]), number(m[4]), m[5]});
        }
    }
    finish();
    return pages;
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
    // The title, the folder, the units, the table as the text report has it, the date it was made.
    const std::vector<std::string> expected = contentLines(text.out);
    ASSERT_GE(shown.size(), expected.size() + 3);
    EXPECT_EQ(shown[0], expected[0]);
    EXPECT_EQ(shown[1], "Mappe: " + path("log"));
    EXPECT_EQ(shown[2], kUnits);
    EXPECT_EQ(std::vector<std::string>(shown.begin() + 3, shown.begin() + 2 + expected.size()),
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
        ASSERT_GE(shown.size(), 6u);
        EXPECT_EQ(shown[0], expected[0]);  // the title
        EXPECT_EQ(shown[2], kUnits);
        EXPECT_EQ(shown[3], expected[1]);  // the column titles
        const std::string number =
            "side " + std::to_string(p + 1) + " av " + std::to_string(pages.size());
        EXPECT_EQ(shown.back(), made() + " " + number);
        rows.insert(rows.end(), shown.begin() + 4, shown.end() - 1);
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

// A month of 20 feed types, more than fit across an upright page even in small type: the report
// is turned or its columns shared out over pages, and every value of every tank reads back under
// its column's title, each once, every word on the page.
TEST_F(ReportPdf, TwentyFeedTypesFitThePagesAndEveryValueReadsBackUnderItsTitle) {
    ASSERT_EQ(run("create " + log()).status, 0);
    {
        auto table =
            tavrin::engine::Table::open(tavrin::engine::realFileSystem(), path("log/for.dbf"));
        for (int tank = 1; tank <= 4; ++tank)
            for (int type = 1; type <= 20; ++type) {
                tavrin::engine::Record record = table->blankRecord();
                record.set(0, tavrin::engine::Date{2025, 3, type});
                record.set(1, std::to_string(tank));
                record.set(2, tank * 1000 + type * 10 + 0.25);
                char name[9];
                std::snprintf(name, sizeof name, "PELLET%02d", type);
                record.set(3, std::string(name));
                record.set(4, static_cast<double>(tank + type));
                table->append(record);
            }
    }
    const ToolRun csv = run("report " + log() + " --month 2025-03 --csv");
    ASSERT_EQ(csv.status, 0) << csv.err;
    std::vector<std::vector<std::string>> expected;
    for (std::string line : split(csv.out.substr(3), '\n')) {  // after the byte-order mark
        if (!line.empty() && line.back() == '\r') line.pop_back();
        expected.push_back(split(line, ';'));
    }
    ASSERT_EQ(expected.size(), 1u + 4 + 1);
    ASSERT_EQ(expected[0].size(), 3u + 20 + 2);
    ASSERT_EQ(run("report " + log() + " --month 2025-03 --pdf '" + path("r.pdf") + "'").status, 0);
#ifdef _WIN32
    GTEST_SKIP() << "pdftotext, which reads the PDF back, is a program of the build machine; the "
                    "Linux run reads what the same code writes";
#endif

    const std::string command = "pdftotext -bbox '" + path("r.pdf") + "' '" + path("r.html") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<PdfPage> pages = pdfCells(readFile(path("r.html")));
    ASSERT_FALSE(pages.empty());
    std::map<std::pair<std::string, std::string>, std::vector<std::string>> shown;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p + 1);
        const PdfPage& page = pages[p];
        EXPECT_EQ(std::max(page.width, page.height), 842);  // A4, upright or turned
        EXPECT_EQ(std::min(page.width, page.height), 595);
        constexpr double kMargin = 18 / 25.4 * 72;  // 18 mm, in points
        EXPECT_GE(page.left, kMargin - 1);
        EXPECT_LE(page.right, page.width - kMargin + 1);
        EXPECT_GE(page.top, kMargin - 1);
        EXPECT_LE(page.bottom, page.height - kMargin + 1);
        const auto header = std::find_if(page.lines.begin(), page.lines.end(), [](const auto& l) {
            return !l.empty() && l[0] == "kar nr.";
        });
        ASSERT_NE(header, page.lines.end());
        for (auto line = header + 1; line != page.lines.end(); ++line) {
            if (line->size() != header->size()) continue;  // the foot
            for (std::size_t c = 1; c < line->size(); ++c)
                shown[{(*line)[0], (*header)[c]}].push_back((*line)[c]);
        }
    }
    for (std::size_t row = 1; row < expected.size(); ++row)
        for (std::size_t c = 1; c < expected[0].size(); ++c)
            EXPECT_EQ((shown[{expected[row][0], expected[0][c]}]),
                      std::vector<std::string>{expected[row][c]})
                << expected[row][0] << " / " << expected[0][c];
}

}  // namespace
