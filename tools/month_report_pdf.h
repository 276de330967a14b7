// The monthly report on A4 paper for the authority's binder: a title with the month, the log's
// folder and the units, the table of the text report (one line per tank, the "alle kar" line
// last, the column titles again on every page), and at the foot of each page the date it was
// made and, when it runs over a page, "side N av M". The table fits the paper whatever the month
// holds: upright in the largest type that fits, else turned across the page, else its columns
// shared out over pages with the tank's column on each. Needs a Qt GUI application (fonts).
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include "log/month_report.h"

namespace tavrin::tools {

// The PDF file's bytes.
QByteArray monthReportPdf(const log::MonthReport& report, const QString& folder, const QDate& made);

}  // namespace tavrin::tools
