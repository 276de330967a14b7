#include "log/record_rules.h"

#include <gtest/gtest.h>

#include <cmath>

#include "feed_log_fixture.h"

namespace tavrin::log {
namespace {

using testing::FeedLogTest;

class RecordRules : public FeedLogTest {};

TEST_F(RecordRules, FeedTypeIsNormalisedOnDiskWhateverWasTyped) {
    struct Case {
        const char* typed;
        const char* stored;  // as read back, UTF-8
    };
    const Case cases[] = {
        {"s", "SILD"},          {"S", "SILD"},
        {"m", "MAKRELL"},       {"u", "UER"},
        {"t", "TØRRFOR"},       {"xx", "XXL"},
        {"X", "XL"},            {"xl", "XL"},
        {"Sild", "SILD"},       {"tørrfor", "TØRRFOR"},
        {" s", " S"},           {"xxl", "XXL"},
        {"MAKRELL", "MAKRELL"}, {"æøå", "ÆØÅ"},
        {"", ""},               {"abcdefghijk", "ABCDEFGH"},
        {"ærfor", "ÆRFOR"},     {"ålfor", "ÅLFOR"},
        {"ØRRET", "ØRRET"},     {"é ß ÿ", "é ß ÿ"},
        // A trailing space is part of the text: not a code (read back without the padding).
        {"S ", "S"},            {"s  ", "S"},
        {"xx ", "XX"},          {"m       ", "M"},
    };
    open();
    for (const auto& c : cases) {
        const auto recno = add({"01.02.2020", "1", "1", QString::fromUtf8(c.typed)});
        const engine::Value stored = onDisk(recno).get(3);
        const std::string text = engine::isEmpty(stored) ? "" : std::get<std::string>(stored);
        EXPECT_EQ(text, c.stored) << "typed «" << c.typed << "»";
    }
}

// æ, ø and å get the capitals the table's code page holds, and keep their form where it holds none
// (code page 437 has no Ø, and no ø either: that text is refused when it is written).
TEST(FeedTypeRule, NationalLettersTakeTheCapitalsOfTheTablesCodePage) {
    using engine::CodePage;
    struct Case {
        CodePage page;
        const char* typed;
        const char* stored;
    };
    const Case cases[] = {
        {CodePage::Cp865, "tørrfor", "TØRRFOR"}, {CodePage::Cp850, "ålfor", "ÅLFOR"},
        {CodePage::Cp437, "ærfor", "ÆRFOR"},     {CodePage::Cp437, "ø", "ø"},
        {CodePage::Cp437, "t", "TØRRFOR"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalisedFeedType(QString::fromUtf8(c.typed), c.page).toStdString(), c.stored)
            << c.typed << " in " << static_cast<int>(c.page);
}

TEST_F(RecordRules, TheExpandedOIsTheWindowsByteD8) {
    open();
    const auto recno = add({"01.02.2020", "1", "1", "t"});
    const engine::Record record = onDisk(recno);
    const engine::FieldInfo fortype = engine::Table::open(fs, path)->fields()[3];
    const auto bytes = record.bytes().subspan(fortype.offset, fortype.length);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "T\xD8RRFOR ");
}

TEST_F(RecordRules, EditingAnExpandedTypeLeavesItAndOtherFieldsAlone) {
    open();
    add({"01.02.2020", "7", "2,5", "m"});
    log.fortable.Edit();
    log.fortableKARNR.SetText("8");
    log.fortable.Post();
    EXPECT_EQ(log.fortableFORTYPE.AsString(), "MAKRELL");
    EXPECT_EQ(log.fortableKARNR.AsString(), "8");
    EXPECT_EQ(log.fortableFORMENGDE.AsFloat(), 2.5);
}

TEST_F(RecordRules, NewRowIsDatedTodayWhenStartedAndTheTypedDateWins) {
    open();
    log.fortable.Insert();
    EXPECT_EQ(log.fortableDATO.AsDateTime(), platform::Date());
    for (platform::TField* field : log.fortable.Fields()) {
        if (field != &log.fortableDATO)
            EXPECT_TRUE(field->IsNull()) << field->FieldName().toStdString();
    }
    EXPECT_FALSE(log.fortable.Modified());
    log.fortableDATO.SetText("24.12.2019");
    log.fortable.Post();
    const engine::Value dato = onDisk(log.fortable.PhysicalRecNo()).get(0);
    EXPECT_EQ(std::get<engine::Date>(dato), (engine::Date{2019, 12, 24}));
}

TEST_F(RecordRules, AnUntouchedNewRowIsPostedWithTodayAndAnEmptyType) {
    open();
    log.fortable.Insert();
    log.fortable.Post();
    const engine::Record record = onDisk(log.fortable.PhysicalRecNo());
    EXPECT_EQ(platform::DateToDateTime(std::get<engine::Date>(record.get(0))), platform::Date());
    const engine::Value fortype = record.get(3);
    EXPECT_TRUE(engine::isEmpty(fortype) || std::get<std::string>(fortype).empty());
}

}  // namespace
}  // namespace tavrin::log
