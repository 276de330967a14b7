// The monthly report on A4 paper for the authority's binder: a title with the month and the
// log's folder, the table of the text report (one line per tank, the "alle kar" line last, the
// column titles again on every page), and at the foot of each page the date it was made and,
// when it runs over a page, "side N av M". Needs a Qt GUI application (fonts).
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include "log/month_report.h"

namespace tavrin::tools {

// The PDF file's bytes.
QByteArray monthReportPdf(const log::MonthReport& report, const QString& folder, const QDate& made);

}  // namespace tavrin::tools
