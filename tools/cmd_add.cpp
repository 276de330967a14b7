// tavrin-tool add MAPPE KARNR FORMENGDE FORTYPE [UT_ANTALL UT_VEKT NR] [--date DATO]: one new
// row, inserted as the window inserts it: the new-record rule, then the values, then a post with
// the before-post rule. The tank is a whole number of 1 or more; numbers take a decimal comma or
// a full stop; the date is taken as every command takes one; an empty argument leaves its field
// empty; text is taken in Unicode normal form C. Prints the new row's record number.
#include <cstdio>

#include "log/feed_log.h"
#include "log/record_rules.h"
#include "platform/data/conversions.h"
#include "platform/data/database_error.h"
#include "tools/command_options.h"
#include "tools/commands.h"
#include "tools/log_reader.h"

namespace tavrin::tools {

namespace {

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
    field.SetAsFloat(numberArgument(field.FieldName().toStdString(), value));
}

// The row inserted as the window inserts it, its values set, and posted.
void insertRow(log::FeedLog& log, const std::optional<engine::Date>& date,
               const std::vector<std::string>& v) {
    log.fortable.Insert();
    if (date) log.fortableDATO.SetAsDateTime(platform::DateToDateTime(*date));
    setText(log.fortableKARNR, v[0]);
    setNumber(log.fortableFORMENGDE, v[1]);
    setText(log.fortableFORTYPE, v[2]);
    if (v.size() == 6) {
        setNumber(log.fortableUT_ANTALL, v[3]);
        setNumber(log.fortableUT_VEKT, v[4]);
        setNumber(log.fortableNR, v[5]);
    }
    log.fortable.Post();
}

}  // namespace

int runAdd(const CommandLine& line) {
    const auto dateText = line.value("--date");
    const std::optional<engine::Date> date =
        dateText ? std::optional(dayArgument("--date", *dateText)) : std::nullopt;
    tankArgument("KARNR", line.argument(1), false);
    std::vector<std::string> v(line.arguments().begin() + 1, line.arguments().end());
    v[0] = QString::fromStdString(v[0]).trimmed().toStdString();  // " 3" is tank 3

    log::FeedLog log;
    log::attachRecordRules(log.fortable);
    log.openIn(QString::fromStdString(line.argument(0)));
    try {
        insertRow(log, date, v);
    } catch (const platform::EDatabaseError& e) {
        throwTableError(log, e);
    }
    std::printf("%u\n", log.fortable.PhysicalRecNo());
    return 0;
}

}  // namespace tavrin::tools
