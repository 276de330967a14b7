#include "tools/command_options.h"

#include <algorithm>

#include "platform/data/conversions.h"
#include "platform/data/database_error.h"
#include "tools/commands.h"

namespace tavrin::tools {

namespace {

bool among(std::initializer_list<const char*> names, const std::string& name) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}

platform::TDateTime dateOption(const std::string& option, const std::string& text) {
    try {
        return platform::StrToDateTime(QString::fromStdString(text));
    } catch (const platform::EConvertError& e) {
        throw platform::EConvertError(QString::fromStdString(option) + ": " + e.Message());
    }
}

}  // namespace

std::optional<std::string> CommandOptions::value(const std::string& name) const {
    const auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return found->second;
}

CommandOptions parseCommandOptions(const std::vector<std::string>& args,
                                   std::initializer_list<const char*> valued,
                                   std::initializer_list<const char*> bare) {
    CommandOptions options;
    bool haveDir = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool isOption = a.size() > 1 && a[0] == '-';
        if (isOption && among(valued, a)) {
            if (i + 1 == args.size()) throw UsageError{a + " mangler en verdi"};
            if (!options.values.emplace(a, args[++i]).second)
                throw UsageError{a + " er gitt to ganger"};
        } else if (isOption && among(bare, a)) {
            if (!options.flags.insert(a).second) throw UsageError{a + " er gitt to ganger"};
        } else if (isOption) {
            throw UsageError{"ukjent valg «" + a + "»"};
        } else if (haveDir) {
            throw UsageError{"bare én mappe, takk"};
        } else {
            options.dir = a;
            haveDir = true;
        }
    }
    if (!haveDir) throw UsageError{"mappen mangler"};
    return options;
}

log::FeedFilter feedFilterOf(const CommandOptions& options) {
    log::FeedFilter filter;
    if (auto from = options.value("--from")) filter.from = dateOption("--from", *from);
    if (auto to = options.value("--to")) filter.to = dateOption("--to", *to);
    if (auto tank = options.value("--tank")) {
        const QString text = QString::fromStdString(*tank);
        const int number = platform::StrToIntDef(text, 0);
        if (number == 0 && platform::StrToIntDef(text, 1) == 1)
            throw platform::EConvertError("--tank: «" + text + "» er ikke et helt kar nr.");
        filter.tank = number;
    }
    return filter;
}

}  // namespace tavrin::tools
