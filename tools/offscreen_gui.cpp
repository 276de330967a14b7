#include "tools/offscreen_gui.h"

#include <cstdio>

namespace tavrin::tools {

namespace {

void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "tavrin-tool: %s\n", message.toUtf8().constData());
}

}  // namespace

OffscreenGui::OffscreenGui() {
#ifndef _WIN32
    // On Windows the windows platform draws into images without showing anything, with the
    // system's fonts; offscreen there would need a font folder of its own.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    qInstallMessageHandler(quietMessages);
    application_ = std::make_unique<QGuiApplication>(argc_, argv_);
}

OffscreenGui::~OffscreenGui() = default;

}  // namespace tavrin::tools
