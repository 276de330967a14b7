// The monthly report over rows whose stored bytes differ but whose values do not: a KARNR that
// reads as one number is one tank however it is written, a KARNR or FORTYPE padded with spaces
// or NULs is the same text, in our column widths and in wider ones, and a type fed in one tank
// is shown for that tank only (its zero too). A value in the month that is no number stops the
// report naming record and field.
#include "log/month_report.h"

#include <gtest/gtest.h>

#include <map>

#include "engine/dbf/dbf_file.h"
#include "engine/mdx/mdx_create.h"
#include "feed_log_fixture.h"
#include "platform/data/database_error.h"

namespace tavrin::log {
namespace {

class MonthReportTest : public testing::FeedLogTest {
protected:
    MonthReport june() { return buildMonthReport(log.fortable, 2024, 6); }
};

using ByType = std::map<QString, double>;

TEST_F(MonthReportTest, RowsThatReadAlikeAreOneGroupWhateverTheirStoredBytes) {
    open();
    add({"31.05.2024", "X", "1000", "SILD"});  // outside the month on both sides
    add({"01.06.2024", "3", "10", "SILD"});
    add({"02.06.2024", " 3", "20", "SILD"});
    add({"03.06.2024", "03", "30", "UER"});
    add({"04.06.2024", "3,0", "1", "SILD"});
    add({"05.06.2024", "3.0", "2", "SILD"});  // not a number with a decimal comma: a text tank
    const auto nulPadded = add({"06.06.2024", "9", "4", "MAKRELL"});
    add({"07.06.2024", "10", "0", "TØRRFOR"});  // a type fed nothing, in tank 10 only
    add({"08.06.2024", "10", "5", "MAKRELL"});
    add({"09.06.2024", "Ø1", "6", ""});
    const auto textNulPadded = add({"10.06.2024", "Ø2", "7", ""});
    add({"11.06.2024", "", "8", "SILD"});
    const auto emptyNul = add({"12.06.2024", "Y", "9", "SILD"});
    add({"01.07.2024", "X", "1000", "SILD"});
    log.close();
    overwriteOnDisk(nulPadded, "KARNR", std::string("3\0\0\0", 4));
    overwriteOnDisk(nulPadded, "FORTYPE", std::string("SILD\0 \0\0", 8));
    overwriteOnDisk(textNulPadded, "KARNR",
                    std::string("\xD8"
                                "1\0 ",
                                4));
    overwriteOnDisk(emptyNul, "KARNR", std::string("\0\0\0\0", 4));
    open();

    const MonthReport report = june();
    struct Expected {
        const char* tank;
        int registrations;
        double feed;
        ByType byType;
    };
    const Expected expected[] = {
        {"3", 5, 65, {{"SILD", 35}, {"UER", 30}}},
        {"10", 2, 5, {{"MAKRELL", 5}, {"TØRRFOR", 0}}},
        {"", 2, 17, {{"SILD", 17}}},
        {"3.0", 1, 2, {{"SILD", 2}}},
        {"Ø1", 2, 13, {{"", 13}}},
    };
    ASSERT_EQ(report.tanks.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const TankMonth& tank = report.tanks[i];
        SCOPED_TRACE(expected[i].tank);
        EXPECT_EQ(tank.tank, QString::fromUtf8(expected[i].tank));
        EXPECT_EQ(tank.registrations, expected[i].registrations);
        EXPECT_EQ(tank.feed, expected[i].feed);
        EXPECT_EQ(tank.feedByType, expected[i].byType);
    }
    EXPECT_EQ(report.allTanks.registrations, 12);
    EXPECT_EQ(report.allTanks.feed, 102);
    EXPECT_EQ(report.allTanks.feedByType,
              (ByType{{"", 13}, {"MAKRELL", 5}, {"SILD", 54}, {"TØRRFOR", 0}, {"UER", 30}}));
    EXPECT_EQ(report.feedTypes, (std::vector<QString>{"", "MAKRELL", "SILD", "TØRRFOR", "UER"}));
}

// Another program's log may have wider text columns than ours, and a month many tanks.
TEST_F(MonthReportTest, WideTextColumnsAndManyTanksGroupAsNarrowOnes) {
    auto columns = feedLogColumns();
    columns[1].length = 12;  // KARNR
    columns[3].length = 12;  // FORTYPE
    fs.remove(path);
    fs.remove("d/for.mdx");
    engine::DbfCreateOptions options;
    options.productionIndex = true;
    engine::DbfFile::create(fs, path, columns, options);
    engine::createProductionIndex(fs, path, {{"DATO", "DATO"}});
    open();
    constexpr int kTanks = 100;
    std::uint32_t last = 0;
    for (int tank = 1; tank <= kTanks; ++tank) {
        const QString day = QStringLiteral("%1.06.2024").arg(tank % 30 + 1);
        add({day, QString::number(tank), "1", "SILD"});
        last = add({day, "0" + QString::number(tank), "2", tank % 2 ? "UER" : "SILD"});
    }
    log.close();
    overwriteOnDisk(last, "FORTYPE", std::string("SILD\0\0\0\0\0\0\0\0", 12));
    open();

    const MonthReport report = june();
    ASSERT_EQ(report.tanks.size(), std::size_t{kTanks});
    for (int tank = 1; tank <= kTanks; ++tank) {
        const TankMonth& totals = report.tanks[tank - 1];
        SCOPED_TRACE(tank);
        EXPECT_EQ(totals.tank, QString::number(tank));
        EXPECT_EQ(totals.registrations, 2);
        EXPECT_EQ(totals.feed, 3);
        const ByType byType = tank % 2 ? ByType{{"SILD", 1}, {"UER", 2}} : ByType{{"SILD", 3}};
        EXPECT_EQ(totals.feedByType, byType);
    }
    EXPECT_EQ(report.allTanks.registrations, 2 * kTanks);
    EXPECT_EQ(report.allTanks.feedByType, (ByType{{"SILD", 200}, {"UER", 100}}));
    EXPECT_EQ(report.feedTypes, (std::vector<QString>{"SILD", "UER"}));
}

TEST_F(MonthReportTest, ANumberInTheMonthThatIsNoneStopsTheReportNamingItsRecord) {
    for (const char* field : {"FORMENGDE", "UT_ANTALL", "UT_VEKT"}) {
        SCOPED_TRACE(field);
        fs.remove(path);
        fs.remove("d/for.mdx");
        path = createFeedLogFile(fs, "d");
        open();
        add({"01.06.2024", "1", "10", "SILD"});
        const auto inJune = add({"02.06.2024", "1", "20", "SILD"});
        const auto inJuly = add({"01.07.2024", "1", "30", "SILD"});
        log.close();
        overwriteOnDisk(inJuly, field, "1x");
        open();
        EXPECT_EQ(june().allTanks.registrations, 2);
        log.close();
        overwriteOnDisk(inJune, field, "1x");
        open();
        try {
            june();
            ADD_FAILURE() << "the report was made";
        } catch (const platform::EDatabaseError& e) {
            const std::string message = e.Message().toStdString();
            EXPECT_NE(message.find("Post " + std::to_string(inJune) + ": feltet " + field),
                      std::string::npos)
                << message;
        }
        log.close();
    }
}

}  // namespace
}  // namespace tavrin::log
