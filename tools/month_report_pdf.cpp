#include "tools/month_report_pdf.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <numeric>
#include <vector>

#include "engine/error.h"
#include "log/month_report_text.h"

namespace tavrin::tools {

namespace {

constexpr int kResolution = 300;      // dots per inch of the page's coordinates
constexpr double kMarginMm = 18;      // on every side
constexpr double kTableLargest = 10;  // points; smaller when the columns need it
constexpr double kTableSmallest = 7;  // below this a printed table is hard to read
constexpr double kTitlePoints = 14;
constexpr double kSmallPoints = 9;     // folder, units, date made, page numbers
constexpr double kColumnGapEm = 1.5;   // between two columns, in the table font's em
constexpr double kLineSpacing = 1.45;  // table line height over the font's height

constexpr char kUnits[] = "For mengde og død vekt i kg, død antall i stk.";

QFont reportFont(double points, bool bold = false) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QPageLayout a4(QPageLayout::Orientation orientation) {
    return QPageLayout(QPageSize(QPageSize::A4), orientation,
                       QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                       QPageLayout::Millimeter);
}

double pageWidth(const QPdfWriter& writer) {
    return writer.pageLayout().paintRectPixels(kResolution).width();
}

// The table at one size of its font: each column as wide as its widest cell, in bold (the
// title line and the "alle kar" line are bold).
struct Table {
    QFont font;
    std::vector<double> widths;
    double gap = 0;
    double lineHeight = 0;

    Table(double points, const QStringList& header, const std::vector<QStringList>& lines,
          QPaintDevice* device)
        : font(reportFont(points)) {
        QFont boldFont = font;
        boldFont.setBold(true);
        const QFontMetricsF bold(boldFont, device);
        widths.assign(header.size(), 0);
        for (qsizetype c = 0; c < header.size(); ++c) {
            widths[c] = bold.horizontalAdvance(header[c]);
            for (const QStringList& line : lines)
                widths[c] = std::max(widths[c], bold.horizontalAdvance(line[c]));
        }
        const QFontMetricsF plain(font, device);
        gap = plain.horizontalAdvance(u'M') * kColumnGapEm;
        lineHeight = plain.height() * kLineSpacing;
    }

    double width(const std::vector<qsizetype>& columns) const {
        double total = 0;
        for (qsizetype c : columns) total += widths[c];
        return total + gap * static_cast<double>(columns.size() - 1);
    }
};

// The columns of each page's table: all of them when they fit across the page; else the
// tank's column and then as many of the others as fit, page after page.
std::vector<std::vector<qsizetype>> columnGroups(const Table& table, double across) {
    std::vector<qsizetype> all(table.widths.size());
    std::iota(all.begin(), all.end(), 0);
    if (table.width(all) <= across) return {all};
    std::vector<std::vector<qsizetype>> groups;
    std::vector<qsizetype> group{0};
    for (qsizetype c = 1; c < static_cast<qsizetype>(all.size()); ++c) {
        group.push_back(c);
        if (table.width(group) > across && group.size() > 2) {
            group.pop_back();
            groups.push_back(group);
            group = {0, c};
        }
    }
    groups.push_back(group);
    return groups;
}

// How the report goes on paper: upright with the largest font at which every column fits,
// else across the page so, else across the page with the smallest font and the columns shared
// out over pages, each page with the tank's column.
struct Layout {
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    double points = kTableLargest;
    std::vector<std::vector<qsizetype>> groups;
};

Layout chooseLayout(QPdfWriter& writer, const QStringList& header,
                    const std::vector<QStringList>& lines) {
    for (auto orientation : {QPageLayout::Portrait, QPageLayout::Landscape}) {
        writer.setPageLayout(a4(orientation));
        for (double points = kTableLargest; points >= kTableSmallest; points -= 0.5) {
            const Table table(points, header, lines, &writer);
            auto groups = columnGroups(table, pageWidth(writer));
            if (groups.size() == 1) return {orientation, points, std::move(groups)};
        }
    }
    const Table table(kTableSmallest, header, lines, &writer);
    return {QPageLayout::Landscape, kTableSmallest, columnGroups(table, pageWidth(writer))};
}

class PdfPages {
public:
    PdfPages(const log::MonthReport& report, const QString& folder, const QDate& made,
             QPdfWriter& writer)
        : report_(report),
          folder_(folder),
          made_(made),
          writer_(writer),
          header_(log::monthReportHeader(report)),
          lines_(log::monthReportLines(report)),
          layout_(chooseLayout(writer, header_, lines_)),
          table_(layout_.points, header_, lines_, &writer),
          painter_(&writer) {
        if (!painter_.isActive())
            throw engine::EngineError(engine::ErrorKind::Io, "", "Kunne ikke lage PDF-filen.");
        page_ = QRectF(QPointF(0, 0), writer.pageLayout().paintRectPixels(kResolution).size());
    }

    // Every tank's line under each group of columns, a group's lines over as many pages as they
    // need, the column titles on every page.
    void draw() {
        const double top = tableTop();
        const double bottom = page_.bottom() - footerHeight();
        const auto perPage = std::max<std::size_t>(
            1, static_cast<std::size_t>((bottom - top) / table_.lineHeight) - 2);
        const std::size_t pagesPerGroup = (lines_.size() + perPage - 1) / perPage;
        const std::size_t pages = pagesPerGroup * layout_.groups.size();
        std::size_t page = 0;
        for (const std::vector<qsizetype>& columns : layout_.groups) {
            for (std::size_t p = 0; p < pagesPerGroup; ++p) {
                if (page++ > 0) writer_.newPage();
                drawTitle();
                double y = top;
                drawLine(header_, columns, y, true);
                y += table_.lineHeight;
                rule(columns, y);
                const std::size_t first = p * perPage;
                const std::size_t end = std::min(lines_.size(), first + perPage);
                for (std::size_t i = first; i < end; ++i) {
                    const bool last = i + 1 == lines_.size();
                    if (last) rule(columns, y);
                    drawLine(lines_[i], columns, y, last);
                    y += table_.lineHeight;
                }
                drawFooter(page, pages);
            }
        }
        painter_.end();
    }

private:
    double tableTop() {
        const QFontMetricsF title(reportFont(kTitlePoints, true), &writer_);
        const QFontMetricsF small(reportFont(kSmallPoints), &writer_);
        return title.height() * 1.5 + small.height() * 3.7;
    }

    double footerHeight() { return QFontMetricsF(reportFont(kSmallPoints), &writer_).height() * 2; }

    // The title with the month, then the log's folder and the units.
    void drawTitle() {
        const QFont title = reportFont(kTitlePoints, true);
        const QFont small = reportFont(kSmallPoints);
        const double titleHeight = QFontMetricsF(title, &writer_).height();
        const double smallHeight = QFontMetricsF(small, &writer_).height();
        painter_.setFont(title);
        painter_.drawText(QRectF(0, 0, page_.width(), titleHeight * 1.5),
                          Qt::AlignLeft | Qt::AlignTop, log::monthReportTitle(report_));
        painter_.setFont(small);
        const double under = titleHeight * 1.5;
        painter_.drawText(QRectF(0, under, page_.width(), smallHeight * 1.2),
                          Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Mappe: ") + folder_);
        painter_.drawText(QRectF(0, under + smallHeight * 1.2, page_.width(), smallHeight * 1.2),
                          Qt::AlignLeft | Qt::AlignTop, QString::fromUtf8(kUnits));
    }

    void drawLine(const QStringList& cells, const std::vector<qsizetype>& columns, double y,
                  bool bold) {
        QFont font = table_.font;
        font.setBold(bold);
        painter_.setFont(font);
        double x = 0;
        for (qsizetype c : columns) {
            const QRectF box(x, y, table_.widths[c], table_.lineHeight);
            const auto align = (c == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
            painter_.drawText(box, align, cells[c]);
            x += table_.widths[c] + table_.gap;
        }
    }

    void rule(const std::vector<qsizetype>& columns, double y) {
        QPen pen(Qt::black);
        pen.setWidthF(kResolution / 150.0);
        painter_.setPen(pen);
        painter_.drawLine(QPointF(0, y),
                          QPointF(std::min(table_.width(columns), page_.width()), y));
    }

    void drawFooter(std::size_t page, std::size_t pages) {
        painter_.setFont(reportFont(kSmallPoints));
        const QRectF foot(0, page_.bottom() - footerHeight(), page_.width(), footerHeight());
        painter_.drawText(foot, Qt::AlignLeft | Qt::AlignBottom,
                          QStringLiteral("Laget ") + made_.toString(QStringLiteral("dd.MM.yyyy")));
        if (pages > 1)
            painter_.drawText(foot, Qt::AlignRight | Qt::AlignBottom,
                              QStringLiteral("side %1 av %2").arg(page).arg(pages));
    }

    const log::MonthReport& report_;
    QString folder_;
    QDate made_;
    QPdfWriter& writer_;
    QStringList header_;
    std::vector<QStringList> lines_;
    Layout layout_;
    Table table_;
    QPainter painter_;
    QRectF page_;
};

}  // namespace

QByteArray monthReportPdf(const log::MonthReport& report, const QString& folder,
                          const QDate& made) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(kResolution);
        writer.setTitle(log::monthReportTitle(report));
        writer.setCreator(QStringLiteral("tavrin-tool"));
        PdfPages(report, folder, made, writer).draw();
    }
    return bytes;
}

}  // namespace tavrin::tools
