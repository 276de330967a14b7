#include "tools/feed_chart.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "log/decimal_text.h"
#include "platform/data/conversions.h"

namespace tavrin::tools {

namespace {

constexpr QRgb kBackground = 0xFFFFFFFF;
constexpr QRgb kInk = 0xFF202020;
constexpr QRgb kGrid = 0xFFE2E2E2;
constexpr double kBarShare = 0.7;  // of a bar's slot; the rest is the gap between bars
constexpr int kLeft = 110, kRight = 110, kTop = 100, kBottom = 110;
constexpr int kTickLength = 6;
constexpr int kLabelGapPx = 16;  // at least between two date labels

constexpr const char* kMonthShort[] = {"jan.", "feb.", "mars", "april", "mai",  "juni",
                                       "juli", "aug.", "sep.", "okt.",  "nov.", "des."};

// An axis from lo to hi in steps of 1, 2 or 5 times a power of ten, about `ticks` of them.
struct Axis {
    double lo = 0;
    double hi = 1;
    double step = 1;
};

Axis niceAxis(double lo, double hi, bool wholeSteps, int ticks = 5) {
    lo = std::min(lo, 0.0);
    hi = std::max(hi, 0.0);
    if (hi - lo <= 0) hi = lo + (wholeSteps ? ticks : 1);
    const double raw = (hi - lo) / ticks;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = power * 10;
    for (double m : {1.0, 2.0, 5.0})
        if (power * m >= raw) {
            step = power * m;
            break;
        }
    if (wholeSteps) step = std::max(step, 1.0);
    return {std::floor(lo / step) * step, std::ceil(hi / step) * step, step};
}

int decimalsOf(double step) {
    return step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step)));
}

QFont font(int pixels, bool bold = false) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

engine::Date dateOf(double day) {
    return platform::DateTimeToDate(day).value_or(engine::Date{1899, 12, 30});
}

// The first day of the month after `date`'s.
engine::Date nextMonth(engine::Date date) {
    return date.month == 12 ? engine::Date{date.year + 1, 1, 1}
                            : engine::Date{date.year, date.month + 1, 1};
}

// Whether `day` begins a bar of the step: every day, a Monday, the 1st of a month.
bool startsBar(ChartStep step, double day) {
    const engine::Date date = dateOf(day);
    if (step == ChartStep::Week) return engine::toJulianDay(date) % 7 == 0;  // a Monday
    if (step == ChartStep::Month) return date.day == 1;
    return true;
}

class ChartPainter {
public:
    ChartPainter(QImage& image, const std::vector<ChartBar>& days, ChartStep step)
        : painter_(&image),
          days_(days),
          step_(step),
          size_(image.size()),
          plot_(kLeft, kTop, size_.width() - kLeft - kRight, size_.height() - kTop - kBottom) {
        double feedLo = 0, feedHi = 0, deadHi = 0;
        for (const auto& d : days_) {
            feedLo = std::min(feedLo, d.feed);
            feedHi = std::max(feedHi, d.feed);
            deadHi = std::max(deadHi, d.deadCount);
        }
        feed_ = niceAxis(feedLo, feedHi, false);
        daysPerSlot_ = step_ == ChartStep::Day ? 1 : step_ == ChartStep::Week ? 7 : 30.44;
        dead_ = niceAxis(0, deadHi, true);
        slot_ = static_cast<double>(plot_.width()) / static_cast<double>(days_.size());
    }

    void draw(const QString& title) {
        painter_.fillRect(QRect(QPoint(0, 0), size_), QColor(kBackground));
        drawTitleAndLegend(title);
        drawValueAxes();
        drawDateAxis();
        drawBars();
        drawDeadLine();
        painter_.setRenderHint(QPainter::Antialiasing, false);
        painter_.setPen(QPen(QColor(kInk), 1));
        painter_.setBrush(Qt::NoBrush);
        painter_.drawRect(plot_.adjusted(0, 0, -1, -1));
    }

private:
    double xOfDay(std::size_t i) const {
        return plot_.left() + slot_ * (static_cast<double>(i) + 0.5);
    }
    double yOf(const Axis& axis, double v) const {
        return plot_.bottom() + 1 - (v - axis.lo) / (axis.hi - axis.lo) * plot_.height();
    }

    void drawTitleAndLegend(const QString& title) {
        painter_.setPen(QColor(kInk));
        painter_.setFont(font(26, true));
        painter_.drawText(QRect(0, 14, size_.width(), 40), Qt::AlignCenter, title);

        painter_.setFont(font(17));
        const QFontMetrics metrics(painter_.font());
        const QString feedText =
            QStringLiteral("for mengde per %1 (venstre akse)").arg(stepName(step_));
        const QString deadText =
            QStringLiteral("død antall per %1 (høyre akse)").arg(stepName(step_));
        const int swatch = 28, gap = 10, between = 40;
        const int width = swatch + gap + metrics.horizontalAdvance(feedText) + between + swatch +
                          gap + metrics.horizontalAdvance(deadText);
        int x = (size_.width() - width) / 2;
        const int y = 66;
        painter_.fillRect(QRect(x, y - 7, swatch, 14), QColor(kFeedBarColour));
        x += swatch + gap;
        painter_.drawText(QPoint(x, y + metrics.ascent() / 2 - 1), feedText);
        x += metrics.horizontalAdvance(feedText) + between;
        painter_.setRenderHint(QPainter::Antialiasing, true);
        painter_.setPen(QPen(QColor(kDeadLineColour), 3));
        painter_.drawLine(QPointF(x, y), QPointF(x + swatch, y));
        painter_.setBrush(QColor(kDeadLineColour));
        painter_.drawEllipse(QPointF(x + swatch / 2.0, y), 4, 4);
        painter_.setBrush(Qt::NoBrush);
        painter_.setRenderHint(QPainter::Antialiasing, false);
        x += swatch + gap;
        painter_.setPen(QColor(kInk));
        painter_.drawText(QPoint(x, y + metrics.ascent() / 2 - 1), deadText);
    }

    void drawValueAxes() {
        painter_.setFont(font(15));
        const int feedDecimals = decimalsOf(feed_.step);
        for (double v = feed_.lo; v <= feed_.hi + feed_.step / 2; v += feed_.step) {
            const int y = static_cast<int>(std::lround(yOf(feed_, v)));
            painter_.setPen(QColor(v == 0 ? kInk : kGrid));
            painter_.drawLine(plot_.left(), y, plot_.right(), y);
            painter_.setPen(QColor(kInk));
            painter_.drawLine(plot_.left() - kTickLength, y, plot_.left(), y);
            const QString text = log::roundedDecimalText(v, feedDecimals);
            painter_.drawText(QRect(0, y - 12, plot_.left() - kTickLength - 6, 24),
                              Qt::AlignRight | Qt::AlignVCenter, text);
        }
        for (double v = dead_.lo; v <= dead_.hi + dead_.step / 2; v += dead_.step) {
            const int y = static_cast<int>(std::lround(yOf(dead_, v)));
            painter_.setPen(QColor(kDeadLineColour));
            painter_.drawLine(plot_.right(), y, plot_.right() + kTickLength, y);
            painter_.drawText(QRect(plot_.right() + kTickLength + 6, y - 12, kRight, 24),
                              Qt::AlignLeft | Qt::AlignVCenter, log::roundedDecimalText(v, 0));
        }
        painter_.setFont(font(17));
        verticalText(QStringLiteral("for mengde"), 28, QColor(kInk));
        verticalText(QStringLiteral("død antall"), size_.width() - 28, QColor(kDeadLineColour));
    }

    void verticalText(const QString& text, int x, const QColor& colour) {
        painter_.save();
        painter_.setPen(colour);
        painter_.translate(x, plot_.center().y());
        painter_.rotate(-90);
        painter_.drawText(QRect(-plot_.height() / 2, -12, plot_.height(), 24), Qt::AlignCenter,
                          text);
        painter_.restore();
    }

    // The x of a day: in its bar, as far along as the day is into the bar's days.
    double xOfDate(double day) const {
        const auto after =
            std::upper_bound(days_.begin(), days_.end(), day,
                             [](double d, const ChartBar& b) { return d < b.first; });
        const auto i =
            static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, after - days_.begin() - 1));
        return plot_.left() +
               slot_ * (static_cast<double>(i) + (day - days_[i].first) / days_[i].days);
    }

    // Ticks on each bar, or every 2nd, 7th or 14th day (2nd or 4th week), when there is room for
    // the date under each; else on the first of each month, or every 2nd, 3rd, 6th or 12th
    // month (then named by the year alone), far enough apart for even February's label.
    void drawDateAxis() {
        painter_.setFont(font(15));
        const QFontMetrics metrics(painter_.font());
        const int dayLabel = metrics.horizontalAdvance(QStringLiteral("30.09.")) + kLabelGapPx;
        const int monthLabel =
            metrics.horizontalAdvance(QStringLiteral("april 2025")) + kLabelGapPx;
        const int labelTop = plot_.bottom() + kTickLength + 4;
        painter_.setPen(QColor(kInk));
        bool byBar = false;
        const std::vector<int> steps = step_ == ChartStep::Day    ? std::vector<int>{1, 2, 7, 14}
                                       : step_ == ChartStep::Week ? std::vector<int>{1, 2, 4}
                                                                  : std::vector<int>{};
        for (int step : steps) {
            if (slot_ * step < dayLabel) continue;
            byBar = true;
            for (std::size_t i = 0; i < days_.size(); i += static_cast<std::size_t>(step)) {
                const engine::Date date = dateOf(days_[i].first);
                tick(xOfDay(i), labelTop, QString::asprintf("%02d.%02d.", date.day, date.month));
            }
            break;
        }
        if (!byBar) {
            const double shortestMonth = slot_ * 28 / daysPerSlot_;
            int every = 12;
            for (int months : {1, 2, 3, 6})
                if (shortestMonth * months >= monthLabel) {
                    every = months;
                    break;
                }
            const double last = days_.back().first + days_.back().days - 1;
            engine::Date month = dateOf(days_.front().first);
            if (month.day != 1) month = nextMonth(month);
            for (; engine::toDateTime(month) <= last; month = nextMonth(month)) {
                if ((month.month - 1) % every != 0) continue;
                const QString text = every == 12 ? QString::number(month.year)
                                                 : QString::fromUtf8(kMonthShort[month.month - 1]) +
                                                       u' ' + QString::number(month.year);
                // A bar a month: its label under its middle.
                const double day = engine::toDateTime(month);
                tick(step_ == ChartStep::Month ? xOfDate(day) + slot_ / 2 : xOfDate(day), labelTop,
                     text);
            }
        }
        painter_.setFont(font(17));
        painter_.drawText(QRect(plot_.left(), size_.height() - 44, plot_.width(), 30),
                          Qt::AlignCenter, QStringLiteral("dato"));
    }

    void tick(double x, int labelTop, const QString& text) {
        const int px = static_cast<int>(std::lround(x));
        painter_.drawLine(px, plot_.bottom(), px, plot_.bottom() + kTickLength);
        painter_.drawText(QRect(px - 60, labelTop, 120, 24), Qt::AlignHCenter | Qt::AlignTop, text);
    }

    // Bars of kBarShare of a slot's width with gaps between them; where a slot is only a few
    // pixels wide, bars of the whole slot side by side.
    void drawBars() {
        painter_.setRenderHint(QPainter::Antialiasing, false);
        const double width = slot_ < 4 ? slot_ : slot_ * kBarShare;
        const int zero = static_cast<int>(std::lround(yOf(feed_, 0)));
        for (std::size_t i = 0; i < days_.size(); ++i) {
            if (days_[i].feed == 0) continue;
            const int left = static_cast<int>(std::lround(xOfDay(i) - width / 2));
            const int right =
                std::max(left + 1, static_cast<int>(std::lround(xOfDay(i) + width / 2)));
            const int top = static_cast<int>(std::lround(yOf(feed_, days_[i].feed)));
            const QRect bar = QRect(QPoint(left, std::min(top, zero)),
                                    QPoint(right - 1, std::max(top, zero) - 1));
            painter_.fillRect(bar, QColor(kFeedBarColour));
        }
    }

    void drawDeadLine() {
        painter_.setRenderHint(QPainter::Antialiasing, true);
        QPainterPath path;
        for (std::size_t i = 0; i < days_.size(); ++i) {
            const QPointF point(xOfDay(i), yOf(dead_, days_[i].deadCount));
            i == 0 ? path.moveTo(point) : path.lineTo(point);
        }
        painter_.setPen(QPen(QColor(kDeadLineColour), slot_ >= 3 ? 2.5 : 1.5));
        painter_.setBrush(Qt::NoBrush);
        painter_.drawPath(path);
        if (slot_ < 12) return;
        painter_.setBrush(QColor(kDeadLineColour));
        for (std::size_t i = 0; i < days_.size(); ++i)
            painter_.drawEllipse(QPointF(xOfDay(i), yOf(dead_, days_[i].deadCount)), 3.5, 3.5);
    }

    QPainter painter_;
    const std::vector<ChartBar>& days_;
    ChartStep step_;
    double daysPerSlot_ = 1;
    QSize size_;
    QRect plot_;
    Axis feed_, dead_;
    double slot_ = 1;
};

}  // namespace

ChartStep chartStepFor(std::size_t days) {
    if (days <= 92) return ChartStep::Day;
    if (days <= 731) return ChartStep::Week;
    return ChartStep::Month;
}

QString stepName(ChartStep step) {
    switch (step) {
        case ChartStep::Day:
            return QStringLiteral("dag");
        case ChartStep::Week:
            return QStringLiteral("uke");
        case ChartStep::Month:
            return QStringLiteral("måned");
    }
    return {};
}

std::vector<ChartBar> chartBars(const std::vector<log::DayTotals>& days, ChartStep step) {
    std::vector<ChartBar> bars;
    for (const log::DayTotals& day : days) {
        if (bars.empty() || startsBar(step, day.day)) bars.push_back({day.day, 0, 0, 0});
        ChartBar& bar = bars.back();
        ++bar.days;
        bar.feed += day.feed;
        bar.deadCount += day.deadCount;
    }
    return bars;
}

QImage drawFeedChart(const QString& title, const std::vector<ChartBar>& bars, ChartStep step,
                     QSize size) {
    QImage image(size, QImage::Format_RGB32);
    if (bars.empty()) {
        image.fill(QColor(kBackground));
        return image;
    }
    ChartPainter(image, bars, step).draw(title);
    return image;
}

}  // namespace tavrin::tools
