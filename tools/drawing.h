// What only the drawing commands need (fonts, images, PDF: Qt's GUI module) lives in a library
// of its own, tavrin-drawing, loaded when such a command runs (chart, report --pdf), so that every
// other command starts without loading Qt's GUI libraries. The library lies beside tavrin-tool,
// or where an install puts it (lib/tavrin/ beside the tool's bin/).
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include "log/month_report.h"
#include "tools/command_line.h"

namespace tavrin::tools {

// What the library hands out; each call runs its Qt GUI application for its time.
struct Drawing {
    int (*runChart)(const CommandLine& line);  // tavrin-tool chart, whole
    QByteArray (*monthReportPdf)(const log::MonthReport& report, const QString& folder,
                                 const QDate& made);
};

// The library, loaded the first time; throws EngineError saying so when it cannot be.
const Drawing& drawing();

// The name of the library's entry, a function returning const Drawing*.
inline constexpr char kDrawingEntry[] = "tavrinDrawing";

}  // namespace tavrin::tools
