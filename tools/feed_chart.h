// The chart of a period for the binder or an e-mail: the feed given as bars on the left axis and
// the dead fish as a line on an axis of its own on the right, with a title, a legend, axis titles
// and dates in Norwegian. Up to three months a bar is a day; past that a week, and past two years
// a month, so that bars and dates stay readable; the dates under the axis never overlap. Drawn
// with QPainter on an image, so it needs no display; the bars are filled with exactly
// kFeedBarColour, without smoothing.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <vector>

#include "log/daily_totals.h"

namespace tavrin::tools {

inline constexpr QRgb kFeedBarColour = 0xFF2E6DA4;
inline constexpr QRgb kDeadLineColour = 0xFFC0392B;
inline constexpr QSize kChartSize{1600, 900};

enum class ChartStep { Day, Week, Month };

// What one bar stands for over a period of that many days.
ChartStep chartStepFor(std::size_t days);
// "dag", "uke", "måned".
QString stepName(ChartStep step);

// The feed and dead fish of one bar: a day, a week from Monday or a calendar month; the first
// and the last bar of a period may hold fewer days.
struct ChartBar {
    double first = 0;  // the first day, a date-time value
    int days = 1;
    double feed = 0;
    double deadCount = 0;
};

// The days, which follow one another, summed into bars of the step.
std::vector<ChartBar> chartBars(const std::vector<log::DayTotals>& days, ChartStep step);

// One bar per step with feed (none for a step whose feed is 0); REQUIRES: bars not empty.
QImage drawFeedChart(const QString& title, const std::vector<ChartBar>& bars, ChartStep step,
                     QSize size = kChartSize);

}  // namespace tavrin::tools
