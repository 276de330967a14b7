// The text conversions under the regional settings: dates with and without year and time, the
// fifty-year window of two-digit years, numbers, whole numbers with a default, ASCII upper
// case, fixed-point text, and the settings read from a locale.
#include <gtest/gtest.h>

#include <QDate>
#include <cmath>

#include "platform/data/conversions.h"
#include "platform/data/database_error.h"

namespace tavrin::platform {
namespace {

TDateTime day(int y, int m, int d) { return DateToDateTime({y, m, d}); }

struct DateCase {
    const char* text;
    TDateTime expected;  // NAN: not a date
};

class DateConversion : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateConversion, InTheYear2026) {
    const DateCase& c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    if (std::isnan(c.expected)) {
        try {
            StrToDateTime(text, NorwegianFormatSettings(), 2026);
            ADD_FAILURE() << "accepted";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "«" + text + "» er ikke en gyldig dato.");
        }
    } else {
        EXPECT_DOUBLE_EQ(StrToDateTime(text, NorwegianFormatSettings(), 2026), c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DateConversion,
    ::testing::Values(
        DateCase{"01.01.98", day(1998, 1, 1)}, DateCase{"1.1.1998", day(1998, 1, 1)},
        DateCase{"31.12.98", day(1998, 12, 31)}, DateCase{"25.12.25", day(2025, 12, 25)},
        DateCase{"1.1.76", day(1976, 1, 1)}, DateCase{"31.12.75", day(2075, 12, 31)},
        DateCase{"1.1.0", day(2000, 1, 1)}, DateCase{"1.1.0098", day(98, 1, 1)},
        DateCase{" 17.05.2026 ", day(2026, 5, 17)}, DateCase{"17.05", day(2026, 5, 17)},
        DateCase{"17.5.", day(2026, 5, 17)}, DateCase{"29.02.2000", day(2000, 2, 29)},
        DateCase{"01.01.98 12:00", day(1998, 1, 1) + 0.5},
        DateCase{"01.01.98 06:00:36", day(1998, 1, 1) + 0.25 + 36.0 / 86400},
        DateCase{"30.12.1899", 0.0}, DateCase{"29.12.1899 12:00", -1.5}, DateCase{"", NAN},
        DateCase{"abc", NAN}, DateCase{"32.01.98", NAN}, DateCase{"29.02.1900", NAN},
        DateCase{"01.13.98", NAN}, DateCase{"0.1.98", NAN}, DateCase{"1/1/98", NAN},
        DateCase{"1.1.1.98", NAN}, DateCase{"1.1.19988", NAN}, DateCase{"17", NAN},
        DateCase{"01.01.98 24:00", NAN}, DateCase{"01.01.98 12", NAN},
        DateCase{"01.01.98 12:60", NAN}, DateCase{"01.01.98 x", NAN}, DateCase{"-1.1.98", NAN},
        DateCase{"٣.١.٩٨", NAN}));

TEST(DateConversion, WindowAndMissingYearFollowTheClock) {
    SetFormatSettings(NorwegianFormatSettings());
    const int year = QDate::currentDate().year();
    const int twoDigits = (year - 10) % 100;
    EXPECT_EQ(StrToDateTime(QString("1.1.%1").arg(twoDigits, 2, 10, QChar('0'))),
              day(year - 10, 1, 1));
    const int ahead = (year + 49) % 100, behind = (year - 50) % 100;
    EXPECT_EQ(StrToDateTime(QString("1.1.%1").arg(ahead, 2, 10, QChar('0'))), day(year + 49, 1, 1));
    EXPECT_EQ(StrToDateTime(QString("1.1.%1").arg(behind, 2, 10, QChar('0'))),
              day(year - 50, 1, 1));
    EXPECT_EQ(StrToDateTime("3.4"), day(year, 4, 3));
    QDate today = QDate::currentDate();
    EXPECT_EQ(Date(), day(today.year(), today.month(), today.day()));
    EXPECT_EQ(StrToDate("01.01.98 18:00"), day(1998, 1, 1));
}

TEST(DateConversion, OtherRegionalOrderAndSeparators) {
    TFormatSettings us{"M/d/yyyy", u'/', u'.', u'.'};
    EXPECT_EQ(StrToDateTime("12/31/98 1.30", us, 2026), day(1998, 12, 31) + 1.5 / 24);
    EXPECT_THROW(StrToDateTime("31.12.98", us, 2026), EConvertError);
    TFormatSettings iso{"yyyy-MM-dd", u'-', u':', u','};
    EXPECT_EQ(StrToDateTime("1998-12-31", iso, 2026), day(1998, 12, 31));
    EXPECT_EQ(StrToDateTime("12-31", iso, 2026), day(2026, 12, 31));
    EXPECT_EQ(DateToStr(day(1998, 1, 2), us), "1/2/1998");
    EXPECT_EQ(DateToStr(day(1998, 1, 2), iso), "1998-01-02");
    EXPECT_EQ(DateToStr(day(1998, 1, 2), NorwegianFormatSettings()), "02.01.1998");
    EXPECT_EQ(DateToStr(day(2003, 1, 2), TFormatSettings{"d/M/yy", u'.', u':', u','}), "2.1.03");
}

TEST(NumberConversion, StrToIntDef) {
    const std::vector<std::pair<const char*, int>> cases{
        {"0", 0},           {"2", 2},
        {" 7 ", 7},         {"-3", -3},
        {"+4", 4},          {"2.5", -1},
        {"2,5", -1},        {"abc", -1},
        {"", -1},           {"-", -1},
        {"1 2", -1},        {"2147483647", 2147483647},
        {"2147483648", -1}, {"-2147483648", -2147483647 - 1},
        {"99999999999", -1}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(StrToIntDef(QString::fromUtf8(text), -1), expected) << text;
}

TEST(NumberConversion, StrToFloat) {
    const TFormatSettings no = NorwegianFormatSettings();
    const std::vector<std::pair<const char*, double>> good{
        {"1,5", 1.5}, {" -2 ", -2},  {"+3", 3},        {",25", 0.25},
        {"4,", 4},    {"1e3", 1000}, {"1,5E-1", 0.15}, {"0002", 2}};
    for (const auto& [text, expected] : good)
        EXPECT_DOUBLE_EQ(StrToFloat(QString::fromUtf8(text), no), expected) << text;
    for (const char* bad :
         {"", " ", "1.5", "abc", "1,2,3", "--1", "1e", "e3", ",", "1 000", "1e999"}) {
        try {
            StrToFloat(QString::fromUtf8(bad), no);
            ADD_FAILURE() << bad;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), QString("«%1» er ikke et gyldig tall.").arg(bad));
        }
    }
    EXPECT_DOUBLE_EQ(StrToFloat("1.5", TFormatSettings{"M/d/yyyy", u'/', u':', u'.'}), 1.5);
}

TEST(TextConversion, UpperCaseChangesOnlyAToZ) {
    EXPECT_EQ(UpperCase("sild"), "SILD");
    EXPECT_EQ(UpperCase("tørrfor"), "TøRRFOR");
    EXPECT_EQ(UpperCase("æøå ÆØÅ é"), "æøå ÆØÅ é");
    EXPECT_EQ(UpperCase(" xX1-z"), " XX1-Z");
}

TEST(TextConversion, FixedStr) {
    SetFormatSettings(NorwegianFormatSettings());  // a comma: not used here
    const std::vector<std::tuple<double, int, int, const char*>> cases{
        {0, 5, 1, "  0.0"},
        {1234.56, 5, 1, "1234.6"},
        {7.04, 5, 1, "  7.0"},
        {-1.5, 5, 1, " -1.5"},
        {1e10, 5, 1, "10000000000.0"},
        {2.25, 0, 2, "2.25"},
        {3.14159, 8, 3, "   3.142"},
        {12, 1, 0, "12"}};
    for (const auto& [value, width, decimals, expected] : cases)
        EXPECT_EQ(FixedStr(value, width, decimals), expected) << value;
}

TEST(TextConversion, FloatToStrInGeneralFormat) {
    const TFormatSettings no = NorwegianFormatSettings();
    EXPECT_EQ(FloatToStr(0, no), "0");
    EXPECT_EQ(FloatToStr(-0.0, no), "0");
    EXPECT_EQ(FloatToStr(12.5, no), "12,5");
    EXPECT_EQ(FloatToStr(-3, no), "-3");
    EXPECT_EQ(FloatToStr(0.1 + 0.2, no), "0,3");
    EXPECT_EQ(FloatToStr(1e20, no), "1E20");
    EXPECT_EQ(FloatToStr(0.00001, no), "1E-5");
    EXPECT_EQ(FloatToStr(1234567.25, TFormatSettings{"M/d/yyyy", u'/', u':', u'.'}), "1234567.25");
}

TEST(RegionalSettings, LocalesWithoutARegionGiveTheNorwegianOnes) {
    for (const char* name : {"C", "C.UTF-8", "POSIX", ""})
        EXPECT_EQ(FormatSettingsForLocale(name), NorwegianFormatSettings()) << name;
    TFormatSettings nb = FormatSettingsForLocale("nb_NO.UTF-8");
    EXPECT_EQ(nb.ShortDateFormat, "dd.MM.yyyy");
    EXPECT_EQ(nb.DateSeparator, u'.');
    EXPECT_EQ(nb.DecimalSeparator, u',');
    TFormatSettings us = FormatSettingsForLocale("en_US");
    EXPECT_EQ(us.DateSeparator, u'/');
    EXPECT_EQ(us.DecimalSeparator, u'.');
    EXPECT_EQ(us.ShortDateFormat.indexOf(u'M'), 0);
    TFormatSettings set{"yyyy-MM-dd", u'-', u':', u'.'};
    SetFormatSettings(set);
    EXPECT_EQ(FormatSettings(), set);
    SetFormatSettings(NorwegianFormatSettings());
}

}  // namespace
}  // namespace tavrin::platform
