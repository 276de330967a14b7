// tavrin-tool add DIR KARNR FORMENGDE FORTYPE [UT_ANTALL UT_VEKT NR] [--date YYYY-MM-DD]: one new
// row, inserted as the window inserts it: the new-record rule, then the values, then a post with
// the before-post rule. Numbers take a full stop whatever the regional settings; an empty
// argument leaves its field empty; text is taken in Unicode normal form C. Prints the new row's
// record number.
#include <cstdio>

#include "engine/date.h"
#include "log/feed_log.h"
#include "log/record_rules.h"
#include "platform/data/conversions.h"
#include "platform/data/database_error.h"
#include "platform/data/format_settings.h"
#include "tools/commands.h"

namespace tavrin::tools {

namespace {

engine::Date parseIsoDate(const std::string& text) {
    const bool shaped = text.size() == 10 && text[4] == '-' && text[7] == '-';
    auto date =
        shaped ? engine::parseYyyymmdd(text.substr(0, 4) + text.substr(5, 2) + text.substr(8, 2))
               : std::nullopt;
    if (!date)
        throw platform::EConvertError("«" + QString::fromStdString(text) +
                                      "» er ikke en gyldig dato.");
    return *date;
}

// Text in normal form C, so that an "é" typed as "e" and a combining accent is the one character
// the code page has.
void setText(platform::TField& field, const std::string& value) {
    const QString text = QString::fromStdString(value).normalized(QString::NormalizationForm_C);
    if (field.Size() > 0 && text.size() > field.Size())
        throw platform::EConvertError(QString("«%1» er for lang for %2 (høyst %3 tegn).")
                                          .arg(text, field.FieldName())
                                          .arg(field.Size()));
    field.SetAsString(text);
}

void setNumber(platform::TField& field, const std::string& value) {
    if (value.empty()) return;
    platform::TFormatSettings withFullStop = platform::FormatSettings();
    withFullStop.DecimalSeparator = u'.';
    field.SetAsFloat(platform::StrToFloat(QString::fromStdString(value), withFullStop));
}

}  // namespace

int runAdd(const CommandLine& line) {
    const auto dateText = line.value("--date");
    const std::optional<engine::Date> date =
        dateText ? std::optional(parseIsoDate(*dateText)) : std::nullopt;

    log::FeedLog log;
    log::attachRecordRules(log.fortable);
    log.fortable.SetDatabaseName(QString::fromStdString(line.argument(0)));
    log.fortable.Open();
    log.fortable.Insert();
    if (date) log.fortableDATO.SetAsDateTime(platform::DateToDateTime(*date));
    const std::vector<std::string> v(line.arguments().begin() + 1, line.arguments().end());
    setText(log.fortableKARNR, v[0]);
    setNumber(log.fortableFORMENGDE, v[1]);
    setText(log.fortableFORTYPE, v[2]);
    if (v.size() == 6) {
        setNumber(log.fortableUT_ANTALL, v[3]);
        setNumber(log.fortableUT_VEKT, v[4]);
        setNumber(log.fortableNR, v[5]);
    }
    log.fortable.Post();
    std::printf("%u\n", log.fortable.PhysicalRecNo());
    return 0;
}

}  // namespace tavrin::tools
