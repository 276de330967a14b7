// Program start: --help and --version answered on standard output without a window; otherwise
// the application object, its title, the main window and the message loop. Qt's own options
// (-platform and the like) are left to the application object.
#include <QCommandLineParser>
#include <QIcon>
#include <QStringList>
#include <csignal>
#include <cstdio>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdlib>

#include "log/log_error_text.h"
#include "platform/controls/application.h"
#include "ui/forunit.h"

namespace {

constexpr char kUsage[] =
    "bruk: tavrin [--help] [--version]\n"
    "Registering av uttavrin og dødfisk: fôringsloggen for.dbf i p:\\trandiko\\farmer eller i\n"
    "mappen programmet startes i.\n"
    "\n"
    "  -h, --help  denne teksten\n"
    "  --version   versjonen\n";

// The text to print and leave for, or nullptr to start the program.
const char* answerWithoutWindow(int argc, char** argv) {
    QStringList args;
    for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    parser.addOption(help);
    parser.addOption(version);
    parser.parse(args);  // options of Qt's own are unknown here, and not an error
    if (parser.isSet(help)) return kUsage;
    if (parser.isSet(version)) return "tavrin " TAVRIN_VERSION "\n";
    return nullptr;
}

// Prints the answer on standard output. A windowed program on Windows has none unless the caller
// redirected it; started from a console, the text then goes to that console, as UTF-16 so that
// æ, ø and å show whatever its code page.
bool print(const char* text) {
#ifdef _WIN32
    HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if ((out == nullptr || out == INVALID_HANDLE_VALUE) && ::AttachConsole(ATTACH_PARENT_PROCESS)) {
        HANDLE console = ::CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, 0, nullptr);
        if (console == INVALID_HANDLE_VALUE) return false;
        const std::wstring wide = QString::fromUtf8(text).toStdWString();
        DWORD written = 0;
        const bool done = ::WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()),
                                          &written, nullptr) &&
                          written == wide.size();
        ::CloseHandle(console);
        return done;
    }
#endif
    std::fputs(text, stdout);
    return std::fflush(stdout) == 0;
}

// While the application object is made: Qt's notes on the way are not for the user, and where no
// window system can be reached Qt ends the process with an abort and English words; the user
// gets one Norwegian sentence and status 1 instead.
void noScreen(QtMsgType type, const QMessageLogContext&, const QString&) {
    if (type != QtFatalMsg) return;
    std::fputs(
        "tavrin: Finner ingen skjerm å vise vinduet på. Start programmet fra skrivebordet.\n",
        stderr);
    std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
#ifdef SIGXFSZ
    // A file-size limit makes a write fail with its error, which is reported, instead of
    // killing the process without a word halfway through it.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    if (const char* text = answerWithoutWindow(argc, argv)) return print(text) ? 0 : 1;
    const QtMessageHandler qtMessages = qInstallMessageHandler(noScreen);
    tavrin::platform::TApplication application(argc, argv);
    qInstallMessageHandler(qtMessages);
    application.setTitle(QStringLiteral("Tavrin og dødfisk"));
    // A table's error that has room for what mends it names the tool's commands.
    application.setCures(tavrin::log::toolCures());
    // The menu entry (tavrin.desktop, named "Tavrin og dødfisk") that a Linux desktop's task bar
    // groups the window under and names it by.
    QGuiApplication::setDesktopFileName(QStringLiteral("tavrin"));
    application.setWindowIcon(QIcon(QStringLiteral(":/icon.xpm")));
    tavrin::ui::Tforform forform;  // the first window created: the main window
    forform.show();
    return application.exec();
}
