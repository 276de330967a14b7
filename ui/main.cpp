// Program start: the application object, its title, the main window, the message loop.
#include <QIcon>

#include "platform/controls/application.h"
#include "ui/forunit.h"

int main(int argc, char** argv) {
    tavrin::platform::TApplication application(argc, argv);
    application.setTitle(QStringLiteral("Tavrin og dødfisk"));
    application.setWindowIcon(QIcon(QStringLiteral(":/icon.xpm")));
    tavrin::ui::Tforform forform;  // the first window created: the main window
    forform.show();
    return application.exec();
}
