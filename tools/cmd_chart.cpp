// tavrin-tool chart MAPPE --from DATO --to DATO [--tank KAR] --out FIL.png: the feed given and
// the dead fish over the period as a PNG picture, per day, week or month as the period's length
// asks. A period without rows, or an --out that is no .png, is refused. The log is opened
// read-only. The picture is
// drawn off screen (QT_QPA_PLATFORM=offscreen unless another platform is set), so the command
// runs where there is no display. Part of the drawing library (tools/drawing.h).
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

constexpr double kMostDays = 3700;  // about ten years: 122 bars of a month

QString dayText(double day) {
    const engine::Date d = platform::DateTimeToDate(day).value_or(engine::Date{});
    return QString::asprintf("%02d.%02d.%04d", d.day, d.month, d.year);
}

QString tanksOf(const log::FeedFilter& filter) {
    return filter.tank >= 1 ? QStringLiteral("kar %1").arg(filter.tank)
                            : QStringLiteral("alle kar");
}

QString periodOf(const std::vector<log::DayTotals>& days) {
    return dayText(days.front().day) + QStringLiteral("–") + dayText(days.back().day);
}

[[noreturn]] void invalid(const std::string& message) {
    throw engine::EngineError(engine::ErrorKind::InvalidValue, "", message);
}

}  // namespace

int runChart(const CommandLine& options) {
    const std::string out = *options.value("--out");
    if (!QString::fromStdString(out).endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        invalid("--out: «" + out + "» er ikke navnet på en PNG-fil (det må slutte på .png).");
    const log::FeedFilter filter = feedFilterOf(options);
    if (std::ceil(filter.from) > std::floor(filter.to)) invalid("Perioden har ingen hele dager.");
    if (std::floor(filter.to) - std::ceil(filter.from) >= kMostDays)
        invalid("Perioden er for lang for et diagram (høyst 3700 dager).");

    auto feedLog = openLogForReading(options.argument(0));
    const std::vector<log::DayTotals> days =
        scanLog(*feedLog, [&] { return log::dailyTotals(feedLog->fortable, filter); });
    feedLog.reset();
    int registrations = 0;
    for (const log::DayTotals& day : days) registrations += day.registrations;
    if (registrations == 0)
        invalid(QStringLiteral("Perioden %1 har ingen poster for %2, så det er ikke noe å vise.")
                    .arg(periodOf(days), tanksOf(filter))
                    .toStdString());
    const ChartStep step = chartStepFor(days.size());
    const QString title = QStringLiteral("Fôring og dødfisk per %1, %2, %3")
                              .arg(stepName(step), tanksOf(filter), periodOf(days));

    const OffscreenGui gui;

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!drawFeedChart(title, chartBars(days, step), step).save(&buffer, "PNG"))
        invalid("Kunne ikke lage bildet.");
    CommandOutput output(options.value("--out"), options.argument(0));
    output.write(png);
    output.commit();
    return 0;
}

}  // namespace tavrin::tools
