// tavrin-tool add MAPPE KARNR FORMENGDE FORTYPE [UT_ANTALL UT_VEKT NR] [--date DATO]: one new
// row, inserted as the window inserts it: the new-record rule, then the values, each into the
// field its argument is named after (tools/command_list.cpp), then a post with the before-post
// rule. The tank is a whole number of 1 or more; numbers take a decimal comma or a full stop;
// the date is taken as every command takes one; an empty argument leaves its field empty; text
// is taken in Unicode normal form C. Prints the new row's record number.
#include <cstdio>

#include "engine/error.h"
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

void setDay(platform::TField& field, const std::string& value) {
    if (value.empty()) return;
    field.SetAsDateTime(
        platform::DateToDateTime(dayArgument(field.FieldName().toStdString(), value)));
}

// The row inserted as the window inserts it, its values set in the order given, and posted.
void insertRow(log::FeedLog& log, const std::optional<engine::Date>& date,
               const std::vector<ArgumentSpec>& arguments, const std::vector<std::string>& v) {
    log.fortable.Insert();
    if (date) log.fortableDATO.SetAsDateTime(platform::DateToDateTime(*date));
    for (std::size_t i = 0; i < v.size(); ++i) {
        platform::TField& field =
            log.fortable.FieldByName(QString::fromLatin1(arguments.at(i + 1).name));
        switch (field.DataType()) {
            case platform::TFieldType::ftString:
                setText(field, v[i]);
                break;
            case platform::TFieldType::ftFloat:
                setNumber(field, v[i]);
                break;
            case platform::TFieldType::ftDate:
                setDay(field, v[i]);
                break;
        }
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
        insertRow(log, date, line.command().arguments, v);
    } catch (const platform::EDatabaseError& e) {
        throwTableError(log, e);
    }
    const unsigned recno = log.fortable.PhysicalRecNo();
    std::printf("%u\n", recno);
    // The row is stored: a number lost on the way out must not make anyone add it again.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        throw engine::EngineError(engine::ErrorKind::Io, "",
                                  "Raden er lagret som post " + std::to_string(recno) +
                                      ", men postnummeret kunne ikke skrives ut.");
    return 0;
}

}  // namespace tavrin::tools
