#include "log/month_report_text.h"

#include <algorithm>
#include <vector>

#include "log/csv_text.h"
#include "log/decimal_text.h"

namespace tavrin::log {

namespace {

constexpr const char* kMonthNames[] = {"januar",    "februar", "mars",     "april",
                                       "mai",       "juni",    "juli",     "august",
                                       "september", "oktober", "november", "desember"};
constexpr char kNoTank[] = "(uten kar nr.)";
constexpr char kNoType[] = "(uten type)";
constexpr int kColumnGap = 2;

}  // namespace

QString monthName(int year, int month) {
    return QString::fromUtf8(kMonthNames[std::clamp(month, 1, 12) - 1]) + u' ' +
           QString::number(year);
}

QString monthReportTitle(const MonthReport& report) {
    return QStringLiteral("Fôring og dødfisk per kar, ") + monthName(report.year, report.month);
}

QStringList monthReportHeader(const MonthReport& report) {
    QStringList header{QStringLiteral("kar nr."), QStringLiteral("registreringer"),
                       QStringLiteral("for mengde i alt")};
    for (const QString& type : report.feedTypes)
        header << (type.isEmpty() ? QString::fromUtf8(kNoType) : type);
    header << QStringLiteral("død antall") << QStringLiteral("død vekt");
    return header;
}

QStringList monthReportCells(const MonthReport& report, const TankMonth& tank) {
    QStringList cells{tank.tank.isEmpty() ? QString::fromUtf8(kNoTank) : tank.tank,
                      QString::number(tank.registrations),
                      roundedDecimalText(tank.feed, report.feedDecimals)};
    for (const QString& type : report.feedTypes) {
        const auto found = tank.feedByType.find(type);
        cells << (found == tank.feedByType.end()
                      ? QString()
                      : roundedDecimalText(found->second, report.feedDecimals));
    }
    cells << roundedDecimalText(tank.deadCount, report.deadCountDecimals)
          << roundedDecimalText(tank.deadWeight, report.deadWeightDecimals);
    return cells;
}

std::vector<QStringList> monthReportLines(const MonthReport& report) {
    std::vector<QStringList> lines;
    for (const TankMonth& tank : report.tanks) lines.push_back(monthReportCells(report, tank));
    lines.push_back(monthReportCells(report, report.allTanks));
    lines.back()[0] = QString::fromUtf8(kAllTanksLabel);
    return lines;
}

QByteArray monthReportText(const MonthReport& report) {
    std::vector<QStringList> lines{monthReportHeader(report)};
    for (QStringList& line : monthReportLines(report)) lines.push_back(std::move(line));

    std::vector<qsizetype> widths(lines.front().size(), 0);
    for (const QStringList& line : lines)
        for (qsizetype i = 0; i < line.size(); ++i) widths[i] = std::max(widths[i], line[i].size());
    auto render = [&](const QStringList& line) {
        QString text = line[0].leftJustified(widths[0]);
        for (qsizetype i = 1; i < line.size(); ++i)
            text += QString(kColumnGap, u' ') + line[i].rightJustified(widths[i]);
        return text + u'\n';
    };
    qsizetype rule = 0;
    for (qsizetype width : widths) rule += width + kColumnGap;

    QString text = monthReportTitle(report) + QStringLiteral("\n\n");
    const QString ruler = QString(rule - kColumnGap, u'-') + u'\n';
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i == 1 || i + 1 == lines.size()) text += ruler;
        text += render(lines[i]);
    }
    return text.toUtf8();
}

QByteArray monthReportCsv(const MonthReport& report) {
    QByteArray csv(kUtf8ByteOrderMark);
    csv += csvRecord(monthReportHeader(report));
    for (const QStringList& line : monthReportLines(report)) csv += csvRecord(line);
    return csv;
}

}  // namespace tavrin::log
