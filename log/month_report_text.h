// The monthly report written out: a readable table for the screen or the printer, or CSV for a
// spreadsheet (as the export writes it). Both have one line per tank in the report's order, then
// the line for all tanks; the columns are the tank, the registrations, the feed in total, the
// feed of each type, and the dead fish in number and weight. Sums show their field's decimals.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include "log/month_report.h"

namespace tavrin::log {

inline constexpr char kAllTanksLabel[] = "alle kar";

// "mai 2025".
QString monthName(int year, int month);

// "Fôring og dødfisk per kar, mai 2025".
QString monthReportTitle(const MonthReport& report);

// The column titles, and one line's cells, as every form shows them.
QStringList monthReportHeader(const MonthReport& report);
QStringList monthReportCells(const MonthReport& report, const TankMonth& tank);
// The cells of every tank's line, then of the "alle kar" line.
std::vector<QStringList> monthReportLines(const MonthReport& report);

// A title with the month, a blank line, the table in aligned columns; UTF-8 with LF line ends.
QByteArray monthReportText(const MonthReport& report);
// The byte-order mark, the header line, the tanks and the all-tanks line.
QByteArray monthReportCsv(const MonthReport& report);

}  // namespace tavrin::log
