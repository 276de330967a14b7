// tavrin-tool chart MAPPE --from DATO --to DATO [--tank KAR] --out FIL.png: the feed given and the
// dead fish per day over the period as a PNG picture. The log is opened read-only. The picture is
// drawn off screen (QT_QPA_PLATFORM=offscreen unless another platform is set), so the command
// runs where there is no display.
#include <QBuffer>
#include <cmath>

#include "engine/error.h"
#include "log/daily_totals.h"
#include "tools/command_options.h"
#include "tools/command_output.h"
#include "tools/commands.h"
#include "tools/feed_chart.h"
#include "tools/log_reader.h"
#include "tools/offscreen_gui.h"

namespace tavrin::tools {

namespace {

constexpr double kMostDays = 3700;  // about ten years: more would not show a bar a day

QString dayText(double day) {
    const engine::Date d = platform::DateTimeToDate(day).value_or(engine::Date{});
    return QString::asprintf("%02d.%02d.%04d", d.day, d.month, d.year);
}

QString titleOf(const std::vector<log::DayTotals>& days, const log::FeedFilter& filter) {
    const QString tanks =
        filter.tank >= 1 ? QStringLiteral("kar %1").arg(filter.tank) : QStringLiteral("alle kar");
    return QStringLiteral("Uttavrin og dødfisk per dag, %1, %2–%3")
        .arg(tanks, dayText(days.front().day), dayText(days.back().day));
}

void invalid(const std::string& message) {
    throw engine::EngineError(engine::ErrorKind::InvalidValue, "", message);
}

}  // namespace

int runChart(const CommandLine& options) {
    const log::FeedFilter filter = feedFilterOf(options);
    if (std::ceil(filter.from) > std::floor(filter.to)) invalid("Perioden har ingen hele dager.");
    if (std::floor(filter.to) - std::ceil(filter.from) >= kMostDays)
        invalid("Perioden er for lang for et diagram (høyst 3700 dager).");

    auto feedLog = openLogForReading(options.argument(0));
    const std::vector<log::DayTotals> days =
        scanLog(*feedLog, [&] { return log::dailyTotals(feedLog->fortable, filter); });
    feedLog.reset();

    const OffscreenGui gui;

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!drawFeedChart(titleOf(days, filter), days).save(&buffer, "PNG"))
        invalid("Kunne ikke lage bildet.");
    CommandOutput output(options.value("--out"), options.argument(0));
    output.write(png);
    output.commit();
    return 0;
}

}  // namespace tavrin::tools
