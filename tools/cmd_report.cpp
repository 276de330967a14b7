// tavrin-tool report MAPPE --month ÅÅÅÅ-MM [--csv] [--pdf FIL.pdf] [--out FIL]: the monthly
// report of feed given and dead fish per tank, as a readable table, as CSV for a spreadsheet
// (--csv), or as an A4 PDF to print (--pdf), each written only when it is complete.
#include <QDate>
#include <QDir>
#include <charconv>

#include "engine/error.h"
#include "log/month_report.h"
#include "log/month_report_text.h"
#include "tools/command_options.h"
#include "tools/command_output.h"
#include "tools/commands.h"
#include "tools/log_reader.h"
#include "tools/drawing.h"

namespace tavrin::tools {

namespace {

struct YearMonth {
    int year = 0;
    int month = 0;
};

int digits(const std::string& text, std::size_t at, std::size_t count) {
    int value = -1;
    const char* begin = text.data() + at;
    auto [end, ec] = std::from_chars(begin, begin + count, value);
    return ec == std::errc() && end == begin + count ? value : -1;
}

YearMonth parseMonth(const std::string& text) {
    const bool shaped = text.size() == 7 && text[4] == '-';
    const YearMonth ym = shaped ? YearMonth{digits(text, 0, 4), digits(text, 5, 2)} : YearMonth{};
    if (ym.year < 1 || ym.month < 1 || ym.month > 12)
        throw engine::EngineError(engine::ErrorKind::InvalidValue, "",
                                  "--month: «" + text +
                                      "» er ikke en måned (skriv den som ÅÅÅÅ-MM, for eksempel "
                                      "2025-03).");
    return ym;
}

}  // namespace

int runReport(const CommandLine& options) {
    const auto pdf = options.value("--pdf");
    if (pdf && (options.flag("--csv") || options.value("--out")))
        throw UsageError{"--pdf er en fil for seg og går ikke sammen med --csv eller --out"};
    const YearMonth ym = parseMonth(*options.value("--month"));
    auto feedLog = openLogForReading(options.argument(0));
    const log::MonthReport report = scanLog(
        *feedLog, [&] { return log::buildMonthReport(feedLog->fortable, ym.year, ym.month); });
    feedLog.reset();
    CommandOutput output(pdf ? pdf : options.value("--out"), options.argument(0));
    if (pdf) {
        const QString folder = QDir::toNativeSeparators(
            QDir(QString::fromStdString(options.argument(0))).absolutePath());
        output.write(drawing().monthReportPdf(report, folder, QDate::currentDate()));
    } else {
        output.write(options.flag("--csv") ? log::monthReportCsv(report)
                                           : log::monthReportText(report));
    }
    output.commit();
    return 0;
}

}  // namespace tavrin::tools
