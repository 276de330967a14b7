#include "tools/command_options.h"

#include <cmath>

#include "platform/data/database_error.h"
#include "platform/data/format_settings.h"

namespace tavrin::tools {

namespace {

QString quoted(const std::string& text) { return u'«' + QString::fromStdString(text) + u'»'; }

// 1 March 2025 in the settings' short date format, in full and short (01.03.2025, 1.3.25).
QString regionalExamples() {
    const platform::TFormatSettings& settings = platform::FormatSettings();
    const platform::TDateTime example = platform::DateToDateTime({2025, 3, 1});
    platform::TFormatSettings brief = settings;
    brief.ShortDateFormat.replace(QStringLiteral("dd"), QStringLiteral("d"))
        .replace(QStringLiteral("MM"), QStringLiteral("M"))
        .replace(QStringLiteral("yyyy"), QStringLiteral("yy"));
    return platform::DateToStr(example, settings) + QStringLiteral(", ") +
           platform::DateToStr(example, brief);
}

[[noreturn]] void notADate(const std::string& what, const std::string& text) {
    throw platform::EConvertError(QString::fromStdString(what) + QStringLiteral(": ") +
                                  quoted(text) + QStringLiteral(" er ikke en dato (skriv ") +
                                  regionalExamples() + QStringLiteral(" eller 2025-03-01)."));
}

// 2025-03-01: four digits, two and two, a real day.
std::optional<engine::Date> isoDate(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    return engine::parseYyyymmdd(text.substr(0, 4) + text.substr(5, 2) + text.substr(8, 2));
}

}  // namespace

platform::TDateTime dateArgument(const std::string& what, const std::string& text) {
    if (const auto day = isoDate(text)) return platform::DateToDateTime(*day);
    try {
        return platform::StrToDateTime(QString::fromStdString(text));
    } catch (const platform::EConvertError&) {
        notADate(what, text);
    }
}

engine::Date dayArgument(const std::string& what, const std::string& text) {
    const platform::TDateTime value = dateArgument(what, text);
    const auto day = platform::DateTimeToDate(value);
    if (!day || value != std::trunc(value)) notADate(what, text);
    return *day;
}

int tankArgument(const std::string& what, const std::string& text, bool allAllowed) {
    const QString digits = QString::fromStdString(text).trimmed();
    bool whole = !digits.isEmpty() && digits.size() <= 9;
    for (QChar c : digits) whole = whole && c >= u'0' && c <= u'9';
    const int number = whole ? digits.toInt() : -1;
    if (number >= 1 || (number == 0 && allAllowed)) return number;
    throw platform::EConvertError(
        QString::fromStdString(what) + QStringLiteral(": ") + quoted(text) +
        (allAllowed ? QStringLiteral(" er ikke et kar nr. (et helt tall fra 1, eller 0 for alle "
                                     "kar).")
                    : QStringLiteral(" er ikke et kar nr. (et helt tall fra 1).")));
}

double numberArgument(const std::string& what, const std::string& text) {
    const QString typed = QString::fromStdString(text);
    platform::TFormatSettings settings = platform::FormatSettings();
    for (QChar separator : {u'.', u','}) {
        settings.DecimalSeparator = separator;
        try {
            return platform::StrToFloat(typed, settings);
        } catch (const platform::EConvertError&) {
        }
    }
    throw platform::EConvertError(QString::fromStdString(what) + QStringLiteral(": ") +
                                  quoted(text) +
                                  QStringLiteral(" er ikke et tall (skriv 12,5 eller 12.5)."));
}

void requireOrderedPeriod(const log::FeedFilter& period, const std::string& fromText,
                          const std::string& toText) {
    if (period.from <= period.to) return;
    throw platform::EConvertError(QStringLiteral("Perioden begynner etter at den slutter: ") +
                                  quoted(fromText) + QStringLiteral(" er etter ") + quoted(toText) +
                                  u'.');
}

log::FeedFilter feedFilterOf(const CommandLine& options) {
    log::FeedFilter filter;
    const auto from = options.value("--from");
    const auto to = options.value("--to");
    if (from) filter.from = dateArgument("--from", *from);
    if (to) filter.to = dateArgument("--to", *to);
    if (from && to) requireOrderedPeriod(filter, *from, *to);
    if (auto tank = options.value("--tank")) filter.tank = tankArgument("--tank", *tank, true);
    return filter;
}

}  // namespace tavrin::tools
