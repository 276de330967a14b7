#include "tools/command_options.h"

#include "platform/data/conversions.h"
#include "platform/data/database_error.h"

namespace tavrin::tools {

namespace {

platform::TDateTime dateOption(const std::string& option, const std::string& text) {
    try {
        return platform::StrToDateTime(QString::fromStdString(text));
    } catch (const platform::EConvertError& e) {
        throw platform::EConvertError(QString::fromStdString(option) + ": " + e.Message());
    }
}

}  // namespace

log::FeedFilter feedFilterOf(const CommandLine& options) {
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
