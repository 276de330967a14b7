// tavrin-tool report DIR --month YYYY-MM [--csv] [--out FILE]: the monthly report of feed given
// and dead fish per tank, as a readable table or, with --csv, as CSV for a spreadsheet.
#include <charconv>

#include "engine/error.h"
#include "log/month_report.h"
#include "log/month_report_text.h"
#include "tools/command_options.h"
#include "tools/command_output.h"
#include "tools/commands.h"
#include "tools/log_reader.h"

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
                                  "--month: «" + text + "» er ikke en måned (ÅÅÅÅ-MM).");
    return ym;
}

}  // namespace

int runReport(const std::vector<std::string>& args) {
    const CommandOptions options = parseCommandOptions(args, {"--month", "--out"}, {"--csv"});
    const auto month = options.value("--month");
    if (!month) throw UsageError{"--month mangler"};
    const YearMonth ym = parseMonth(*month);
    auto feedLog = openLogForReading(options.dir);
    const log::MonthReport report = log::buildMonthReport(feedLog->fortable, ym.year, ym.month);
    CommandOutput output(options.value("--out"), options.dir);
    output.write(options.flag("--csv") ? log::monthReportCsv(report)
                                       : log::monthReportText(report));
    output.commit();
    return 0;
}

}  // namespace tavrin::tools
