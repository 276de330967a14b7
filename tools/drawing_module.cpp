// The entry of tavrin-drawing (tools/drawing.h): the chart command and the PDF report, each
// with the Qt GUI application it needs for its time, off screen.
#include <QtGlobal>

#include "tools/commands.h"
#include "tools/drawing.h"
#include "tools/month_report_pdf.h"
#include "tools/offscreen_gui.h"

namespace {

QByteArray pdfWithGui(const tavrin::log::MonthReport& report, const QString& folder,
                      const QDate& made) {
    const tavrin::tools::OffscreenGui gui;
    return tavrin::tools::monthReportPdf(report, folder, made);
}

const tavrin::tools::Drawing kDrawing{tavrin::tools::runChart, pdfWithGui};

}  // namespace

extern "C" Q_DECL_EXPORT const tavrin::tools::Drawing* tavrinDrawing() { return &kDrawing; }
