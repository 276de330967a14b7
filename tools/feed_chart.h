// The chart of a period for the binder or an e-mail: the feed given per day as bars on the left
// axis and the dead fish per day as a line on an axis of its own on the right, with a title, a
// legend, axis titles and dates in Norwegian. Drawn with QPainter on an image, so it needs no
// display; the bars are filled with exactly kFeedBarColour, without smoothing.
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

// One bar per day with feed (none for a day whose feed is 0); REQUIRES: days not empty.
QImage drawFeedChart(const QString& title, const std::vector<log::DayTotals>& days,
                     QSize size = kChartSize);

}  // namespace tavrin::tools
