#include "tools/command_line.h"

#include <QCommandLineParser>
#include <algorithm>
#include <utility>
#include <vector>

namespace tavrin::tools {

namespace {

// QCommandLineParser reads every argument that starts with '-' as an option; a negative number
// ("-108.5") is a value. Such arguments are marked with this prefix while the parser runs. No
// argument can carry it of its own: control characters are refused before.
constexpr QChar kValueMark = u'\x01';

bool isControl(QChar c) {
    return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0);
}

bool looksLikeNegativeNumber(const QString& a) {
    return a.size() > 1 && a[0] == u'-' && (a[1].isDigit() || a[1] == u'.');
}

// The text with its control characters written out, so that a message shows them: "a\tb".
QString withControlsShown(const QString& text) {
    QString shown;
    for (QChar c : text) {
        if (!isControl(c))
            shown += c;
        else if (c == u'\t')
            shown += QStringLiteral("\\t");
        else if (c == u'\n')
            shown += QStringLiteral("\\n");
        else if (c == u'\r')
            shown += QStringLiteral("\\r");
        else
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar(u'0'));
    }
    return shown;
}

std::string unmarked(QString text) {
    if (text.startsWith(kValueMark)) text.remove(0, 1);
    return text.toStdString();
}

std::string optionName(const OptionSpec& o) { return o.name; }

QString bareName(const OptionSpec& o) { return QString::fromLatin1(o.name).mid(2); }

}  // namespace

const CommandSpec* findCommand(const QString& name) {
    for (const CommandSpec& c : commands())
        if (name == QLatin1String(c.name)) return &c;
    return nullptr;
}

std::string synopsis(const CommandSpec& c) {
    std::string text = c.name;
    const std::size_t required = c.argumentCounts.empty() ? 0 : c.argumentCounts.front();
    for (std::size_t i = 0; i < c.arguments.size(); ++i) {
        text += ' ';
        if (i == required && i > 0) text += '[';
        text += c.arguments[i].name;
    }
    if (required < c.arguments.size()) text += ']';
    for (const OptionSpec& o : c.options) {
        std::string option = o.name;
        if (o.valueName) option += std::string(" ") + o.valueName;
        text += o.required ? " " + option : " [" + option + "]";
    }
    return text;
}

std::string overviewText() {
    std::string text;
    for (const CommandSpec& c : commands())
        text += "tavrin-tool " + synopsis(c) + "\n    " + c.summary + "\n";
    text += "tavrin-tool help KOMMANDO\n    bruken av én kommando, med alle argumenter og valg\n";
    text += "tavrin-tool --version\n    versjonen\n";
    return text;
}

std::string commandHelpText(const CommandSpec& c) {
    // The left column as wide as its widest entry, counted in characters ("MÅL" is three).
    std::vector<std::pair<QString, const char*>> rows;
    for (const ArgumentSpec& a : c.arguments) rows.emplace_back(QString::fromUtf8(a.name), a.help);
    for (const OptionSpec& o : c.options)
        rows.emplace_back(QString::fromUtf8(o.name) +
                              (o.valueName ? u' ' + QString::fromUtf8(o.valueName) : QString()),
                          o.help);
    rows.emplace_back(QStringLiteral("-h, --help"), "denne teksten");
    qsizetype width = 0;
    for (const auto& row : rows) width = std::max(width, row.first.size());
    auto line = [&](const std::pair<QString, const char*>& row) {
        return "  " + row.first.leftJustified(width).toStdString() + "  " + row.second + "\n";
    };
    std::string text = "bruk: tavrin-tool " + synopsis(c) + "\n" + c.summary + "\n";
    if (!c.arguments.empty()) text += "\nargumenter:\n";
    for (std::size_t i = 0; i < c.arguments.size(); ++i) text += line(rows[i]);
    text += "\nvalg:\n";
    for (std::size_t i = c.arguments.size(); i < rows.size(); ++i) text += line(rows[i]);
    return text;
}

CommandLine::CommandLine(const CommandSpec& command, const QStringList& given)
    : command_(&command) {
    QStringList marked{QStringLiteral("tavrin-tool")};
    for (const QString& a : given) {
        if (std::any_of(a.begin(), a.end(), isControl))
            throw UsageError{"«" + shortened(withControlsShown(a)).toStdString() +
                             "» har et styretegn (tabulator, linjeskift eller lignende)"};
        marked << (looksLikeNegativeNumber(a) ? kValueMark + a : a);
    }

    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOption(help);
    for (const OptionSpec& o : command.options) {
        QCommandLineOption option(bareName(o));
        if (o.valueName) option.setValueName(QString::fromLatin1(o.valueName));
        parser.addOption(option);
    }
    const bool parsed = parser.parse(marked);
    if (parser.isSet(help)) {
        help_ = true;
        return;
    }
    if (!parsed) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            const QString& name = unknown.front();
            throw UsageError{"ukjent valg «" +
                             shortened((name.size() == 1 ? "-" : "--") + name).toStdString() + "»"};
        }
        // The other faults QCommandLineParser knows: a flag given a value ("--csv=x"), and
        // the last argument wanting a value.
        for (const OptionSpec& o : command.options)
            for (const QString& a : given)
                if (!o.valueName && a.startsWith(QLatin1String(o.name) + u'='))
                    throw UsageError{optionName(o) + " tar ingen verdi"};
        throw UsageError{shortened(given.back()).toStdString() + " mangler en verdi"};
    }

    for (const OptionSpec& o : command.options) {
        const QString name = bareName(o);
        const QStringList values = parser.values(name);
        const int times = o.valueName ? int(values.size()) : int(parser.optionNames().count(name));
        if (times > 1) throw UsageError{optionName(o) + " er gitt to ganger"};
        if (times == 0 && o.required) throw UsageError{optionName(o) + " mangler"};
        if (times == 0) continue;
        if (o.valueName)
            values_.emplace(o.name, unmarked(values.front()));
        else
            flags_.insert(o.name);
    }

    for (const QString& a : parser.positionalArguments()) arguments_.push_back(unmarked(a));
    const auto& counts = command.argumentCounts;
    const std::size_t n = arguments_.size();
    if (std::find(counts.begin(), counts.end(), n) != counts.end()) return;
    const auto next =
        std::find_if(counts.begin(), counts.end(), [&](std::size_t c) { return c > n; });
    if (next == counts.end()) throw UsageError{"for mange argumenter"};
    std::string missing;
    for (std::size_t i = n; i < *next; ++i)
        missing += (missing.empty() ? "" : " ") + std::string(command.arguments.at(i).name);
    throw UsageError{missing + " mangler"};
}

std::optional<std::string> CommandLine::value(const std::string& option) const {
    const auto found = values_.find(option);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

QString shortened(const QString& text) {
    if (text.size() <= kQuotedLength) return text;
    return text.left(kQuotedLength) + QStringLiteral("…");
}

std::string withShortQuotes(const std::string& message) {
    const QString text = QString::fromUtf8(message);
    QString out;
    qsizetype at = 0;
    for (;;) {
        const qsizetype open = text.indexOf(u'«', at);
        const qsizetype close = open < 0 ? -1 : text.indexOf(u'»', open + 1);
        if (close < 0) break;
        out += text.mid(at, open + 1 - at) + shortened(text.mid(open + 1, close - open - 1));
        at = close;
    }
    out += text.mid(at);
    return out.toStdString();
}

}  // namespace tavrin::tools
