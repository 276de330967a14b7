// tavrin-tool add DIR KARNR FORMENGDE FORTYPE [UT_ANTALL UT_VEKT NR] [--date YYYY-MM-DD]: one new
// row, inserted as the window inserts it: the new-record rule, then the values, then a post with
// the before-post rule. Numbers take a full stop whatever the regional settings; an empty
// argument leaves its field empty. Prints the new row's record number.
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

struct AddArguments {
    std::string dir;
    std::vector<std::string> values;  // KARNR FORMENGDE FORTYPE [UT_ANTALL UT_VEKT NR]
    std::optional<std::string> date;
};

AddArguments parse(const std::vector<std::string>& args) {
    AddArguments parsed;
    std::vector<std::string> plain;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--date") {
            if (i + 1 == args.size()) throw UsageError{"--date trenger en dato"};
            parsed.date = args[++i];
        } else {
            plain.push_back(args[i]);
        }
    }
    if (plain.size() != 4 && plain.size() != 7)
        throw UsageError{"mappe, KARNR, FORMENGDE og FORTYPE trengs (og eventuelt alle tre av "
                         "UT_ANTALL, UT_VEKT og NR)"};
    parsed.dir = plain[0];
    parsed.values.assign(plain.begin() + 1, plain.end());
    return parsed;
}

engine::Date parseIsoDate(const std::string& text) {
    const bool shaped = text.size() == 10 && text[4] == '-' && text[7] == '-';
    auto date = shaped ? engine::parseYyyymmdd(text.substr(0, 4) + text.substr(5, 2) +
                                               text.substr(8, 2))
                       : std::nullopt;
    if (!date)
        throw platform::EConvertError("«" + QString::fromStdString(text) +
                                      "» er ikke en gyldig dato.");
    return *date;
}

void setText(platform::TField& field, const std::string& value) {
    const QString text = QString::fromStdString(value);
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

int runAdd(const std::vector<std::string>& args) {
    const AddArguments parsed = parse(args);
    const std::optional<engine::Date> date =
        parsed.date ? std::optional(parseIsoDate(*parsed.date)) : std::nullopt;

    log::FeedLog log;
    log::attachRecordRules(log.fortable);
    log.fortable.SetDatabaseName(QString::fromStdString(parsed.dir));
    log.fortable.Open();
    log.fortable.Insert();
    if (date) log.fortableDATO.SetAsDateTime(platform::DateToDateTime(*date));
    const auto& v = parsed.values;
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
