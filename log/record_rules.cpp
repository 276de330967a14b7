#include "log/record_rules.h"

#include <array>
#include <utility>

#include "platform/data/conversions.h"

namespace tavrin::log {

namespace {

constexpr int kFeedTypeCut = 10;

// Tested in this order: "XX" comes before "X".
const std::array<std::pair<QString, QString>, 6>& abbreviations() {
    static const std::array<std::pair<QString, QString>, 6> table{{
        {QStringLiteral("S"), QStringLiteral("SILD")},
        {QStringLiteral("M"), QStringLiteral("MAKRELL")},
        {QStringLiteral("U"), QStringLiteral("UER")},
        {QStringLiteral("T"), QStringLiteral("T\u00D8RRFOR")},
        {QStringLiteral("XX"), QStringLiteral("XXL")},
        {QStringLiteral("X"), QStringLiteral("XL")},
    }};
    return table;
}

}  // namespace

QString normalisedFeedType(const QString& typed) {
    QString text = platform::UpperCase(typed.left(kFeedTypeCut)).left(kFeedTypeCut);
    // Each test sees the text as the tests before it left it; no expansion is itself a code.
    for (const auto& [code, expansion] : abbreviations())
        if (text == code) text = expansion;
    return text;
}

void fortableNewRecord(platform::TTable& DataSet) {
    DataSet.FieldByName(QStringLiteral("DATO")).SetAsDateTime(platform::Date());
}

void fortableBeforePost(platform::TTable& DataSet) {
    platform::TField& fortype = DataSet.FieldByName(QStringLiteral("FORTYPE"));
    fortype.SetAsString(normalisedFeedType(fortype.AsString()));
}

void attachRecordRules(platform::TTable& fortable) {
    fortable.OnNewRecord = fortableNewRecord;
    fortable.BeforePost = fortableBeforePost;
}

}  // namespace tavrin::log
