// The command line of tavrin-tool. Each command is described once, with its arguments, options
// and what it does; that description is both what Qt's QCommandLineParser parses with and what
// the usage texts (--help, help COMMAND, the usage after a wrong call) are made from.
#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavrin::tools {

class CommandLine;

struct OptionSpec {
    const char* name;       // "--out"
    const char* valueName;  // "FIL"; nullptr for a flag
    const char* help;
    bool required = false;
};

struct ArgumentSpec {
    const char* name;  // "MAPPE"
    const char* help;
};

struct CommandSpec {
    const char* name;
    const char* summary;  // what the command does, in one line
    std::vector<ArgumentSpec> arguments;
    // How many of the arguments may be given, in rising order: {n}, all of them; {n, m}, the
    // first n and the others as one optional group ("[UT_ANTALL UT_VEKT NR]").
    std::vector<std::size_t> argumentCounts;
    std::vector<OptionSpec> options;
    int (*run)(const CommandLine&);
};

// Every command, in the order the usage lists them.
const std::vector<CommandSpec>& commands();
const CommandSpec* findCommand(const QString& name);

// "add MAPPE KARNR FORMENGDE FORTYPE [UT_ANTALL UT_VEKT NR] [--date DATO]".
std::string synopsis(const CommandSpec& command);
// Every command with its synopsis and summary, then help and --version: the text of --help.
std::string overviewText();
// One command's synopsis, summary, arguments and options: the text of help COMMAND.
std::string commandHelpText(const CommandSpec& command);

// A wrong command line: main prints the message and the command's usage, status 1.
struct UsageError {
    std::string message;
};

// A command's arguments and options, parsed. Texts are UTF-8.
class CommandLine {
public:
    // UsageError for an unknown, repeated or value-less option, a missing required option, the
    // wrong number of arguments, or a control character (tab, newline ...) in any argument.
    // helpAsked() is true, and nothing else checked, when --help or -h is among the arguments.
    CommandLine(const CommandSpec& command, const QStringList& arguments);

    const CommandSpec& command() const { return *command_; }
    bool helpAsked() const { return help_; }
    const std::vector<std::string>& arguments() const { return arguments_; }
    const std::string& argument(std::size_t i) const { return arguments_.at(i); }
    std::optional<std::string> value(const std::string& option) const;
    bool flag(const std::string& option) const { return flags_.count(option) > 0; }

private:
    const CommandSpec* command_;
    bool help_ = false;
    std::vector<std::string> arguments_;
    std::map<std::string, std::string> values_;
    std::set<std::string> flags_;
};

// The start of a long text for a message: at most kQuotedLength characters, then "…". As long
// as the longest path Windows takes, so that a folder or file is always named whole.
inline constexpr qsizetype kQuotedLength = 260;
QString shortened(const QString& text);
// Every «quoted» part of a message shortened so: a message never repeats 100 KB of argument.
std::string withShortQuotes(const std::string& message);

}  // namespace tavrin::tools
