// tavrin-tool: picks the command by its name, answers --help, help COMMAND and --version on
// standard output, and turns every error into one line on stderr and exit status 1.
#include <QString>
#include <QStringList>
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>

#include "engine/error.h"
#include "log/log_error_text.h"
#include "platform/data/database_error.h"
#include "tools/command_line.h"
#include "tools/feeding_log_file.h"
#include "tools/system_console.h"

namespace {

using namespace tavrin::tools;

constexpr char kSeeHelp[] = "tavrin-tool --help viser kommandoene";

int fail(const std::string& message) {
    std::fprintf(stderr, "tavrin-tool: %s\n", withShortQuotes(message).c_str());
    return 1;
}

// What a command printed reached its standard output, or the command fails: a figure that
// could not be written (a full disk, a closed pipe) is not an answer.
int outputWritten(int status) {
    if (status != 0) return status;  // its own line has said why
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return fail("Kunne ikke skrive utdata.");
    return 0;
}

int print(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    return outputWritten(0);
}

std::string overview() {
    return "bruk: tavrin-tool KOMMANDO ARGUMENTER... [VALG...]\n\n" + overviewText();
}

int runCommand(const CommandSpec& command, const QStringList& args) {
    try {
        const CommandLine line(command, args);
        if (line.helpAsked()) return print(commandHelpText(command));
        return outputWritten(command.run(line));
    } catch (const UsageError& e) {
        return fail(e.message + " (bruk: tavrin-tool " + synopsis(command) + ")");
    } catch (const tavrin::engine::EngineError& e) {
        const std::string message = e.message(tavrin::log::toolCures());
        return fail(e.file().empty() ? message : shownPath(e.file()) + ": " + message);
    } catch (const tavrin::platform::EDatabaseError& e) {
        return fail(e.MessageWith(tavrin::log::toolCures()).toStdString());
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

}  // namespace

int main(int argc, char** argv) {
    tavrin::tools::prepareConsole();
#ifdef SIGXFSZ
    // A file-size limit makes a write fail with its error, which is reported, instead of
    // killing the process without a word halfway through it.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    QStringList args;
    for (const std::string& arg : tavrin::tools::commandArguments(argc, argv))
        args << QString::fromStdString(arg);
    if (args.isEmpty()) return fail(std::string("ingen kommando; ") + kSeeHelp);
    const QString& first = args.front();
    if (first == "--help" || first == "-h") return print(overview());
    if (first == "--version") return print("tavrin-tool " TAVRIN_VERSION "\n");
    if (first == "help") {
        if (args.size() == 1) return print(overview());
        const CommandSpec* command = findCommand(args[1]);
        if (command == nullptr || args.size() > 2)
            return fail("help tar navnet på én kommando; " + std::string(kSeeHelp));
        return print(commandHelpText(*command));
    }
    const CommandSpec* command = findCommand(first);
    if (command == nullptr)
        return fail("ukjent kommando «" + first.toStdString() + "»; " + kSeeHelp);
    return runCommand(*command, args.mid(1));
}
