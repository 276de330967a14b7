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

// a to z as UpperCase makes them, and æ, ø and å as Æ, Ø and Å where the table's code page holds
// those, as UPPER() gives them in the index: "tørrfor" is stored as its expansion "t" is, one
// feed type and one column of the monthly report. Every other character stays as typed.
QString capitals(const QString& text, engine::CodePage page) {
    QString out = platform::UpperCase(text);
    for (QChar& c : out)
        if (c == u'æ' || c == u'ø' || c == u'å')
            c = QChar(static_cast<char16_t>(engine::capitalInCodePage(c.unicode(), page)));
    return out;
}

}  // namespace

QString normalisedFeedType(const QString& typed, engine::CodePage page) {
    QString text = capitals(typed.left(kFeedTypeCut), page).left(kFeedTypeCut);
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
    const engine::Record* row = DataSet.CurrentRecord();
    fortype.SetAsString(
        normalisedFeedType(fortype.AsString(), row ? row->codePage() : engine::CodePage::Cp1252));
}

void attachRecordRules(platform::TTable& fortable) {
    fortable.OnNewRecord = fortableNewRecord;
    fortable.BeforePost = fortableBeforePost;
}

}  // namespace tavrin::log
