#include "tools/month_report_pdf.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <vector>

#include "engine/error.h"
#include "log/month_report_text.h"

namespace tavrin::tools {

namespace {

constexpr int kResolution = 300;        // dots per inch of the page's coordinates
constexpr double kMarginMm = 18;        // on every side
constexpr double kTableLargest = 10;    // points; smaller when the columns need it
constexpr double kTableSmallest = 5.5;  // below this a printed table cannot be read
constexpr double kTitlePoints = 14;
constexpr double kSmallPoints = 9;     // folder, date made, page numbers
constexpr double kColumnGapEm = 1.5;   // between two columns, in the table font's em
constexpr double kLineSpacing = 1.45;  // table line height over the font's height

QFont reportFont(double points, bool bold = false) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

class PdfPages {
public:
    PdfPages(const log::MonthReport& report, const QString& folder, const QDate& made,
             QPdfWriter& writer)
        : report_(report), folder_(folder), made_(made), writer_(writer), painter_(&writer) {
        if (!painter_.isActive())
            throw engine::EngineError(engine::ErrorKind::Io, "", "Kunne ikke lage PDF-filen.");
        header_ = log::monthReportHeader(report);
        lines_ = log::monthReportLines(report);
        page_ = QRectF(QPointF(0, 0), writer.pageLayout().paintRectPixels(kResolution).size());
        chooseTableFont();
    }

    void draw() {
        const double top = tableTop();
        const double bottom = page_.bottom() - footerHeight();
        const auto perPage =
            std::max<std::size_t>(1, static_cast<std::size_t>((bottom - top) / lineHeight_) - 2);
        const std::size_t pages = (lines_.size() + perPage - 1) / perPage;
        for (std::size_t p = 0; p < pages; ++p) {
            if (p > 0) writer_.newPage();
            drawTitle();
            double y = top;
            drawLine(header_, y, true);
            y += lineHeight_;
            rule(y);
            const std::size_t first = p * perPage;
            const std::size_t end = std::min(lines_.size(), first + perPage);
            for (std::size_t i = first; i < end; ++i) {
                if (i + 1 == lines_.size()) rule(y);
                drawLine(lines_[i], y, i + 1 == lines_.size());
                y += lineHeight_;
            }
            drawFooter(p + 1, pages);
        }
        painter_.end();
    }

private:
    // The largest table font, in half points, at which every column fits across the page.
    void chooseTableFont() {
        for (double points = kTableLargest;; points -= 0.5) {
            tableFont_ = reportFont(points);
            measureColumns();
            if (tableWidth() <= page_.width() || points <= kTableSmallest) break;
        }
        lineHeight_ = QFontMetricsF(tableFont_, &writer_).height() * kLineSpacing;
    }

    void measureColumns() {
        const QFontMetricsF plain(tableFont_, &writer_);
        QFont boldFont = tableFont_;
        boldFont.setBold(true);
        const QFontMetricsF bold(boldFont, &writer_);
        widths_.assign(header_.size(), 0);
        for (qsizetype c = 0; c < header_.size(); ++c) {
            widths_[c] = bold.horizontalAdvance(header_[c]);
            for (const QStringList& line : lines_)
                widths_[c] = std::max(widths_[c], bold.horizontalAdvance(line[c]));
        }
        gap_ = plain.horizontalAdvance(u'M') * kColumnGapEm;
    }

    double tableWidth() const {
        double width = 0;
        for (double w : widths_) width += w;
        return width + gap_ * static_cast<double>(widths_.size() - 1);
    }

    double tableTop() {
        const QFontMetricsF title(reportFont(kTitlePoints, true), &writer_);
        const QFontMetricsF small(reportFont(kSmallPoints), &writer_);
        return title.height() * 1.5 + small.height() * 2.5;
    }

    double footerHeight() { return QFontMetricsF(reportFont(kSmallPoints), &writer_).height() * 2; }

    void drawTitle() {
        const QFont title = reportFont(kTitlePoints, true);
        const QFont small = reportFont(kSmallPoints);
        const double titleHeight = QFontMetricsF(title, &writer_).height();
        painter_.setFont(title);
        painter_.drawText(QRectF(0, 0, page_.width(), titleHeight * 1.5),
                          Qt::AlignLeft | Qt::AlignTop, log::monthReportTitle(report_));
        painter_.setFont(small);
        painter_.drawText(QRectF(0, titleHeight * 1.5, page_.width(), titleHeight * 2),
                          Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Mappe: ") + folder_);
    }

    void drawLine(const QStringList& cells, double y, bool bold) {
        QFont font = tableFont_;
        font.setBold(bold);
        painter_.setFont(font);
        double x = 0;
        for (qsizetype c = 0; c < cells.size(); ++c) {
            const QRectF box(x, y, widths_[c], lineHeight_);
            const auto align = (c == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
            painter_.drawText(box, align, cells[c]);
            x += widths_[c] + gap_;
        }
    }

    void rule(double y) {
        QPen pen(Qt::black);
        pen.setWidthF(kResolution / 150.0);
        painter_.setPen(pen);
        painter_.drawLine(QPointF(0, y), QPointF(std::min(tableWidth(), page_.width()), y));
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
    QPainter painter_;
    QStringList header_;
    std::vector<QStringList> lines_;
    QRectF page_;
    QFont tableFont_;
    std::vector<double> widths_;
    double gap_ = 0;
    double lineHeight_ = 0;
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
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                                         QPageLayout::Millimeter));
        writer.setTitle(log::monthReportTitle(report));
        writer.setCreator(QStringLiteral("tavrin-tool"));
        PdfPages(report, folder, made, writer).draw();
    }
    return bytes;
}

}  // namespace tavrin::tools
