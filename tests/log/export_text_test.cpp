// The pieces of the export's text: numbers with their column's decimals and a decimal comma,
// and fields quoted only where a spreadsheet needs it.
#include <gtest/gtest.h>

#include "feed_log_fixture.h"
#include "log/csv_text.h"
#include "log/decimal_text.h"
#include "log/feed_export.h"

namespace tavrin::log {
namespace {

TEST(DecimalText, StoredValuesKeepTheirDecimalsAndLoseNothing) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    for (auto c : {Case{7.04, 2, "7,04"}, Case{100, 2, "100,00"}, Case{-5, 2, "-5,00"},
                   Case{4, 0, "4"}, Case{-0.0, 2, "0,00"}, Case{1227.52, 2, "1227,52"},
                   Case{1.5, 0, "1,5"},  // more than the column's decimals: all of it
                   Case{0.125, 2, "0,125"}, Case{12345678.9, 1, "12345678,9"},
                   Case{1e15, 0, "1000000000000000"}})
        EXPECT_EQ(storedDecimalText(c.value, c.decimals).toStdString(), c.text) << c.value;
}

TEST(DecimalText, ComputedValuesAreRoundedToTheDecimals) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    for (auto c : {Case{0.1 + 0.2, 2, "0,30"}, Case{1229.8600000000001, 2, "1229,86"},
                   Case{-0.001, 2, "0,00"}, Case{2.4, 0, "2"}, Case{-7.26, 1, "-7,3"}})
        EXPECT_EQ(roundedDecimalText(c.value, c.decimals).toStdString(), c.text) << c.value;
}

TEST(CsvText, QuotesOnlyWhatMustBeQuotedAndDoublesQuotes) {
    struct Case {
        const char* field;
        const char* written;
    };
    for (auto c : {Case{"", ""}, Case{"SILD", "SILD"}, Case{"-5,00", "-5,00"}, Case{" Ø ", " Ø "},
                   Case{"a;b", "\"a;b\""}, Case{"a\"b", "\"a\"\"b\""}, Case{"\"", "\"\"\"\""},
                   Case{"a\nb", "\"a\nb\""}, Case{"a\rb", "\"a\rb\""}})
        EXPECT_EQ(csvField(QString::fromUtf8(c.field)).toUtf8().toStdString(), c.written)
            << c.field;
    EXPECT_EQ(csvRecord({"a", "", "b;c", "Ø"}).toStdString(), "a;;\"b;c\";Ø\r\n");
}

// Without a period every row is exported, the undated ones too (first, as the tag sorts them).
class Export : public testing::FeedLogTest {};

TEST_F(Export, WithoutAPeriodTakesEveryRowTheUndatedOnesToo) {
    open();
    add({"01.03.2025", "2", "7,04", "s"});
    log.fortable.Insert();
    log.fortableDATO.Clear();
    log.fortableFORMENGDE.SetText("1");
    log.fortable.Post();

    QByteArray csv;
    EXPECT_EQ(exportFeedLog(log.fortable, FeedFilter{}, [&](const QByteArray& p) { csv += p; }), 2);
    EXPECT_EQ(csv.toStdString(),
              "\xEF\xBB\xBF"
              "dato;kar nr.;for mengde;for type;død antall;død vekt;nr\r\n"
              ";;1,00;;;;\r\n"
              "01.03.2025;2;7,04;SILD;;;\r\n");
}

// Numbers and text as other programs may have stored them: the export writes the text the value
// gives, whether it takes it from the stored bytes or from the value.
TEST_F(Export, StoredFormsOfNumbersAndTextGiveTheValuesText) {
    struct Case {
        const char* formengde;  // N(10,2) as stored
        const char* fortype;    // C(8) as stored, Windows-1252
        const char* written;    // FORMENGDE;FORTYPE in the export
    };
    const Case cases[] = {{"     50.85", "SILD    ", "50,85;SILD"},
                          {"         5", "A;B     ", "5,00;\"A;B\""},
                          {"       5.1", "A\"B     ", "5,10;\"A\"\"B\""},
                          {"     05.10", "\xd8RRET   ", "5,10;ØRRET"},
                          {"      1.00", "\xd8;\xe6    ", "1,00;\"Ø;æ\""},
                          {"     -0.00", "        ", "0,00;"},
                          {"      0.00", "X\0\0\0\0\0\0\0", "0,00;X"},
                          {"       .50", " SILD   ", "0,50; SILD"},
                          {"  -1234.56", "S       ", "-1234,56;S"},
                          {"    1.2345", "S       ", "1,2345;S"},
                          {"   -50.85 ", "S       ", "-50,85;S"},
                          {"          ", "S       ", ";S"},
                          {"0000000.00", "S       ", "0,00;S"},
                          {"  12345.67", "S       ", "12345,67;S"},
                          {" 123456.78", "S       ", "123456,78;S"},
                          {"\0\0\0 100.00", "S       ", "100,00;S"}};
    {
        auto table = engine::Table::open(fs, path);
        const auto& fields = table->fields();
        auto at = [&](const char* name) { return fields[*table->fieldIndex(name)]; };
        int day = 1;
        for (const Case& c : cases) {
            engine::Record r = table->blankRecord();
            r.set(*table->fieldIndex("DATO"), engine::Date{2025, 3, day++});
            std::vector<std::uint8_t> bytes(r.bytes().begin(), r.bytes().end());
            for (auto [name, text] :
                 {std::pair{"FORMENGDE", c.formengde}, {"FORTYPE", c.fortype}}) {
                const engine::FieldInfo f = at(name);
                ASSERT_EQ(std::string_view(text, f.length).size(), std::size_t(f.length));
                std::copy(text, text + f.length, bytes.begin() + f.offset);
            }
            r.assign(bytes);
            table->append(r);
        }
    }
    open();
    QByteArray csv;
    exportFeedLog(log.fortable, FeedFilter{}, [&](const QByteArray& p) { csv += p; });
    const QList<QByteArray> lines = csv.split('\n');
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(std::size(cases)) + 2);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        char date[16];
        std::snprintf(date, sizeof date, "%02zu.03.2025", i + 1);
        EXPECT_EQ(lines[static_cast<qsizetype>(i) + 1].toStdString(),
                  std::string(date) + ";;" + cases[i].written + ";;;\r")
            << cases[i].formengde << " / " << cases[i].fortype;
    }
}

}  // namespace
}  // namespace tavrin::log
