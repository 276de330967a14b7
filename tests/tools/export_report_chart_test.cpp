// tavrin-tool export, report and chart over a small log made with create and add: the export
// read back as CSV, the monthly report against sums made by hand, the chart's bars counted in
// its picture; none of them changes the log, and bad input is one line on stderr.
#include <gtest/gtest.h>

#include <QImage>

#include "engine/fs/file.h"
#include "engine/table.h"
#include "tool_fixture.h"
#include "tools/feed_chart.h"

namespace {

using namespace tavrin::tools::testing;
using Rows = std::vector<std::vector<std::string>>;

constexpr char kBom[] = "\xEF\xBB\xBF";

// RFC 4180 with ';' between fields; every record ends in CR LF.
Rows parseCsv(const std::string& text) {
    Rows rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c != '"') {
                field += c;
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ';') {
            row.push_back(std::move(field));
            field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            row.push_back(std::move(field));
            field.clear();
            rows.push_back(std::move(row));
            row.clear();
            ++i;
        } else {
            field += c;
        }
    }
    EXPECT_TRUE(field.empty() && row.empty() && !quoted) << "the last record has no CR LF";
    return rows;
}

// The CSV after its byte-order mark.
Rows csvOf(const ToolRun& r) {
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, 3), kBom);
    return parseCsv(r.out.substr(std::min<std::size_t>(3, r.out.size())));
}

class ReadingCommands : public TavrinTool {
protected:
    void SetUp() override {
        TavrinTool::SetUp();
        ASSERT_EQ(run("create '" + path("log") + "'").status, 0);
    }
    void add(const std::string& args) { ASSERT_EQ(tool("add", args).status, 0) << args; }
    // A row whose tank is no number, which add refuses, as another program may have written it.
    void addWithTankText(tavrin::engine::Date dato, const std::string& karnr, double formengde,
                         const std::string& fortype) {
        auto table =
            tavrin::engine::Table::open(tavrin::engine::realFileSystem(), path("log/for.dbf"));
        tavrin::engine::Record record = table->blankRecord();
        record.set(0, dato);
        record.set(1, karnr);
        record.set(2, formengde);
        record.set(3, fortype);
        table->append(record);
    }
    ToolRun tool(const std::string& command, const std::string& args) {
        return run(command + " '" + path("log") + "' " + args);
    }
    std::string logFiles() { return readFile(path("log/for.dbf")) + readFile(path("log/for.mdx")); }
};

// Added out of date order; two rows share 02.03 and two 31.03.
class ExportAndReport : public ReadingCommands {
protected:
    void SetUp() override {
        ReadingCommands::SetUp();
        add("3 100 u --date 2025-04-01");
        addWithTankText({2025, 2, 28}, "", 50, "");
        add("2 7.04 s 0 0 1 --date 2025-03-01");
        add("10 1227.52 t 4 1.5 9 --date 2025-03-02");
        addWithTankText({2025, 3, 2}, "Ø1", -5, "A\"B;C");
        add("02 0.1 m --date 2025-03-31");
        add("2 0.2 m 3 2.25 '' --date 2025-03-31");
    }

    const std::vector<std::string> header{"dato",       "kar nr.",  "for mengde", "for type",
                                          "død antall", "død vekt", "nr"};
    const Rows rows{{"28.02.2025", "", "50,00", "", "", "", ""},
                    {"01.03.2025", "2", "7,04", "SILD", "0", "0,00", "1"},
                    {"02.03.2025", "10", "1227,52", "TØRRFOR", "4", "1,50", "9"},
                    {"02.03.2025", "Ø1", "-5,00", "A\"B;C", "", "", ""},
                    {"31.03.2025", "02", "0,10", "MAKRELL", "", "", ""},
                    {"31.03.2025", "2", "0,20", "MAKRELL", "3", "2,25", ""},
                    {"01.04.2025", "3", "100,00", "UER", "", "", ""}};

    Rows withHeader(std::initializer_list<int> picked) const {
        Rows expected{header};
        for (int i : picked) expected.push_back(rows[i]);
        return expected;
    }
};

TEST_F(ExportAndReport, TheExportReadsBackAsTheRowsInDateOrderWithTheSumsFilter) {
    struct Case {
        const char* args;
        std::initializer_list<int> rows;
    };
    const Case cases[] = {
        {"", {0, 1, 2, 3, 4, 5, 6}},
        {"--from 01.03.2025 --to 31.03.2025", {1, 2, 3, 4, 5}},
        {"--from 02.03.2025", {2, 3, 4, 5, 6}},
        {"--to 01.03.25", {0, 1}},
        {"--from '02.03.2025 10:00' --to '31.03.2025 10:00'",
         {4, 5}},  // a time on the first day drops it
        {"--from 01.03.2025 --to 01.03.2025 --tank 2", {1}},
        {"--from 31.03.2025 --tank 2", {4, 5}},  // "02" reads as 2
        {"--from 31.03.2025 --tank 7", {}},
        {"--tank 0", {0, 1, 2, 3, 4, 5, 6}},
        {"--from 2025-03-31 --to 2025-03-31", {4, 5}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(csvOf(tool("export", c.args)), withHeader(c.rows)) << c.args;

    ASSERT_EQ(tool("export", "--out '" + path("log.csv") + "'").status, 0);
    EXPECT_EQ(readFile(path("log.csv")), tool("export", "").out);
}

TEST_F(ExportAndReport, TheReportMatchesSumsMadeByHand) {
    const std::string before = logFiles();
    const Rows march{
        {"kar nr.", "registreringer", "for mengde i alt", "A\"B;C", "MAKRELL", "SILD", "TØRRFOR",
         "død antall", "død vekt"},
        {"2", "3", "7,34", "", "0,30", "7,04", "", "3", "2,25"},  // 0.1 + 0.2 shows no noise
        {"10", "1", "1227,52", "", "", "", "1227,52", "4", "1,50"},
        {"Ø1", "1", "-5,00", "-5,00", "", "", "", "0", "0,00"},
        {"alle kar", "5", "1229,86", "-5,00", "0,30", "7,04", "1227,52", "7", "3,75"}};
    EXPECT_EQ(csvOf(tool("report", "--month 2025-03 --csv")), march);

    const Rows february{
        {"kar nr.", "registreringer", "for mengde i alt", "(uten type)", "død antall", "død vekt"},
        {"(uten kar nr.)", "1", "50,00", "50,00", "0", "0,00"},
        {"alle kar", "1", "50,00", "50,00", "0", "0,00"}};
    EXPECT_EQ(csvOf(tool("report", "--csv --month 2025-02")), february);
    EXPECT_EQ(csvOf(tool("report", "--month 2025-01 --csv")),
              (Rows{{"kar nr.", "registreringer", "for mengde i alt", "død antall", "død vekt"},
                    {"alle kar", "0", "0,00", "0", "0,00"}}));

    ToolRun text = tool("report", "--month 2025-03");
    ASSERT_EQ(text.status, 0) << text.err;
    const auto lines = split(text.out, '\n');
    ASSERT_EQ(lines.size(), 9u) << text.out;
    EXPECT_EQ(lines[0], "Fôring og dødfisk per kar, mars 2025");
    EXPECT_EQ(lines[2].substr(0, 9), "kar nr.  ");
    EXPECT_EQ(lines[8].substr(0, 8), "alle kar");
    EXPECT_EQ(lines[8].substr(lines[8].size() - 4), "3,75");
    EXPECT_EQ(lines[5].substr(0, 3), "10 ");  // numeric tanks by number, text ones after
    EXPECT_EQ(lines[6].substr(0, 4), "Ø1 ");

    ASSERT_EQ(tool("report", "--month 2025-03 --out '" + path("mars.txt") + "'").status, 0);
    EXPECT_EQ(readFile(path("mars.txt")), text.out);
    EXPECT_EQ(logFiles(), before);
}

TEST_F(ExportAndReport, BadInputIsOneLineStatusOneAndWritesNothing) {
    const std::string before = logFiles();
    const std::string out = " --out '" + path("out.file") + "'";
    for (const char* args : {"--from 31.02.2025", "--to 2025-02-30", "--tank abc", "--tank 2.5",
                             "--tank", "--bogus", "extra", "--from 01.01.2025 --from 02.01.2025",
                             "--tank 2",                     // the row of 28.02 has no tank number
                             "--tank 2 --from 02.03.2025"})  // nor has the Ø1 row
        for (const std::string& where : {std::string(), out}) {
            SCOPED_TRACE(args + where);
            expectFailure(tool("export", args + where));
        }
    for (const char* args :
         {"", "--month 2025-3", "--month 2025-13", "--month 2025-00", "--month mars",
          "--month -025-01", "--month 2025-03 --csv --csv", "--month 2025-03 --tank 2"})
        for (const std::string& where : {std::string(), out}) {
            SCOPED_TRACE(args + where);
            expectFailure(tool("report", args + where));
        }
    expectFailure(tool("export", "--out '" + path("log/FOR.DBF") + "'"));
    expectFailure(tool("export", "--out '" + path("log/for.mdx") + "'"));
    expectFailure(run("export '" + path("nowhere") + "'"));
    expectFailure(run("report '" + path("nowhere") + "' --month 2025-03"));
    expectFailure(run("export"));
    expectFailure(tool("export", "--out '" + path("no/such/dir/x.csv") + "'"));
    EXPECT_FALSE(fs::exists(path("out.file")));
    EXPECT_EQ(logFiles(), before);
}

// Tanks 1 and 2 over six days: feed on days 1, 2 (two rows), 4 and 6; day 3 has dead fish only.
class Chart : public ReadingCommands {
protected:
    void SetUp() override {
        ReadingCommands::SetUp();
        add("1 100 s 7 1 '' --date 2025-03-01");
        add("1 60 s 7 1 '' --date 2025-03-02");
        add("2 40 s 0 0 '' --date 2025-03-02");
        add("1 0 s 7 1 '' --date 2025-03-03");
        add("2 100 s 7 1 '' --date 2025-03-04");
        add("1 100 s 7 1 '' --date 2025-03-06");
        add("1 500 s 70 1 '' --date 2025-03-07");  // outside the period
    }
};

// The bars crossed by the image row with the most bar-coloured pixels, below the title and the
// legend (the top ninth of the picture).
int barsIn(const QImage& image) {
    int bestPixels = 0, bars = 0;
    for (int y = image.height() / 9; y < image.height(); ++y) {
        int pixels = 0, runs = 0;
        bool inBar = false;
        for (int x = 0; x < image.width(); ++x) {
            const bool bar = image.pixel(x, y) == tavrin::tools::kFeedBarColour;
            pixels += bar;
            runs += bar && !inBar;
            inBar = bar;
        }
        if (pixels > bestPixels) {
            bestPixels = pixels;
            bars = runs;
        }
    }
    return bars;
}

TEST_F(Chart, HasOneBarPerDayWithFeedAndChangesNothing) {
    const std::string before = logFiles();
    struct Case {
        const char* args;
        int bars;
    };
    for (const Case& c :
         {Case{"", 4}, Case{"--tank 1", 3}, Case{"--tank 2", 2}, Case{"--tank 0", 4}}) {
        ToolRun r = tool("chart", std::string("--from 01.03.2025 --to 06.03.2025 ") + c.args +
                                      " --out '" + path("chart.png") + "'");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.err.empty()) << r.err;
        QImage image(QString::fromStdString(path("chart.png")));
        ASSERT_FALSE(image.isNull()) << c.args;
        EXPECT_EQ(image.size(), QSize(1600, 900));
        EXPECT_EQ(barsIn(image), c.bars) << c.args;
    }
    EXPECT_EQ(logFiles(), before);
}

TEST_F(Chart, BadInputIsOneLineStatusOneAndDrawsNothing) {
    const std::string out = " --out '" + path("chart.png") + "'";
    for (const std::string& args :
         {"--from 01.03.2025" + out, "--to 06.03.2025" + out,
          std::string("--from 01.03.2025 --to 06.03.2025"),
          "--from 06.03.2025 --to 01.03.2025" + out, "--from 01.01.2000 --to 31.12.2025" + out,
          "--from 01.03.2025 --to 32.03.2025" + out,
          "--from 01.03.2025 --to 06.03.2025 --tank x" + out,
          "--from '01.03.2025 12:00' --to '01.03.2025 13:00'" + out,
          "--from 01.03.2025 --to 06.03.2025 --tank 3" + out,  // no rows to show
          "--from 01.03.2025 --to 06.03.2025 --out '" + path("chart.jpg") + "'",
          "--from 01.03.2025 --to 06.03.2025 --out '" + path("log/for.dbf") + "'",
          "--from 01.03.2025 --to 06.03.2025 --out '" + path("no/such/dir/x.png") + "'"}) {
        SCOPED_TRACE(args);
        expectFailure(tool("chart", args));
    }
    const ToolRun empty = tool("chart", "--from 01.03.2025 --to 06.03.2025 --tank 3" + out);
    EXPECT_NE(empty.err.find("Perioden 01.03.2025–06.03.2025 har ingen poster for kar 3"),
              std::string::npos)
        << empty.err;
    addWithTankText({2025, 3, 5}, "Ø", 1, "SILD");
    expectFailure(tool("chart", "--from 01.03.2025 --to 06.03.2025 --tank 1" + out));
    EXPECT_FALSE(fs::exists(path("chart.png")));
    EXPECT_FALSE(fs::exists(path("chart.jpg")));
}

// A picture of the demo log for a person to look at: build-dir/demo-chart.png.
TEST_F(TavrinTool, ChartOfTheDemoLogIsSavedInTheBuildDirectory) {
    ASSERT_EQ(run("create --demo '" + path("demo") + "'").status, 0);
    const std::string picture = std::string(TAVRIN_BUILD_DIR) + "/demo-chart.png";
    ToolRun r = run("chart '" + path("demo") + "' --from 01.03.2025 --to 31.03.2025 --out '" +
                    picture + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    QImage image(QString::fromStdString(picture));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(barsIn(image), 31);
}

// The dates under the axis, as runs of dark pixels in the band below the plot: each a label,
// apart from the next one (letters of one label lie closer together than 6 pixels).
std::vector<std::pair<int, int>> dateLabels(const QImage& image) {
    constexpr int kTop = 800, kBottom = 824;  // under the plot, whose foot is at 790
    std::vector<std::pair<int, int>> labels;  // first and last column
    int gap = 1000;
    for (int x = 0; x < image.width(); ++x) {
        bool ink = false;
        for (int y = kTop; y < kBottom && !ink; ++y) ink = qGray(image.pixel(x, y)) < 160;
        if (ink && gap >= 6) labels.push_back({x, x});
        if (ink) labels.back().second = x;
        gap = ink ? 0 : gap + 1;
    }
    return labels;
}

// Past three months a bar is a week, past two years a month; the dates under the axis never
// run into each other.
TEST_F(TavrinTool, ChartOfALongPeriodHasABarPerWeekOrMonthAndDatesApart) {
    ASSERT_EQ(run("create --demo '" + path("demo") + "'").status, 0);
    struct Case {
        const char* from;
        const char* to;
        int bars;
    };
    for (const Case& c : {Case{"01.03.2025", "31.03.2025", 31},     // a bar a day
                          Case{"01.01.2024", "31.12.2024", 53},     // from Monday 1 January
                          Case{"2023-01-01", "2025-12-31", 36}}) {  // a bar a month
        SCOPED_TRACE(c.from);
        const ToolRun r = run("chart '" + path("demo") + "' --from " + c.from + " --to " + c.to +
                              " --out '" + path("c.png") + "'");
        ASSERT_EQ(r.status, 0) << r.err;
        const QImage image(QString::fromStdString(path("c.png")));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(barsIn(image), c.bars);
        const auto labels = dateLabels(image);
        EXPECT_GE(labels.size(), 4u);
        for (const auto& [first, last] : labels) EXPECT_LE(last - first, 110) << first;
    }
}

}  // namespace
