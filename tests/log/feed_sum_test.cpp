#include "log/feed_sum.h"

#include <gtest/gtest.h>

#include "feed_log_fixture.h"
#include "platform/data/data_source.h"
#include "platform/data/database_error.h"

namespace tavrin::log {
namespace {

using testing::FeedLogTest;

TEST(FormatFeedSum, OneDecimalFullStopRightAlignedInFiveCutToTwelve) {
    struct Case {
        double total;
        const char* text;
    };
    for (auto c : {Case{0, "  0.0"}, Case{1234.56, "1234.6"}, Case{7.04, "  7.0"},
                   Case{-1.5, " -1.5"}, Case{99999.94, "99999.9"},
                   Case{1e10, "10000000000."}, Case{123456789012.3, "123456789012"},
                   Case{-1e12, "-10000000000"}})
        EXPECT_EQ(formatFeedSum(c.total).toStdString(), c.text) << c.total;
}

// Rows chosen so that every filter step decides some case.
class FeedSum : public FeedLogTest {
protected:
    void SetUp() override {
        open();
        add({"01.01.1998", "1", "10", "s"});
        add({"15.06.1998", "2", "5,5", "m"});
        add({"31.12.1998", "2", "2,3", "u"});
        add({"31.12.1997", "B1", "100", "t"});   // before 1998, not a number
        add({"01.01.1999", "", "1000", "x"});    // after 1998, no tank
        add({"03.03.1998", "10", "0,04", "x"});
        log.fortable.Insert();                   // no date: 30 December 1899
        log.fortableDATO.Clear();
        log.fortableKARNR.SetText("3");
        log.fortableFORMENGDE.SetText("7");
        log.fortable.Post();
    }

    QString sum(const char* fra, const char* til, const char* kar) {
        return log::feedSum(log.fortable, fra, til, kar);
    }
};

TEST_F(FeedSum, PeriodsAndTanks) {
    struct Case {
        const char* fra;
        const char* til;
        const char* kar;
        const char* text;
    };
    const Case cases[] = {
        {"01.01.98", "31.12.98", "0", " 17.8"},    // both bound days counted
        {"01.01.98", "31.12.98", "2", "  7.8"},    // the B1 row lies outside: never converted
        {"01.01.98", "31.12.98", "1", " 10.0"},
        {"01.01.98", "31.12.98", "10", "  0.0"},
        {"01.01.98", "31.12.98", "-3", " 17.8"},   // below 1: all tanks
        {"01.01.98", "31.12.98", "2.5", " 17.8"},  // not a whole number: all tanks
        {"01.01.98", "31.12.98", "abc", " 17.8"},
        {"01.01.98", "31.12.98", "", " 17.8"},
        {"15.06.98", "15.06.98", "0", "  5.5"},
        {"01.01.98", "15.06.98 10:00", "0", " 15.5"},  // a time on the last day keeps it
        {"15.06.98 00:01", "31.12.98", "0", "  2.3"},  // a time on the first day drops it
        {"31.12.98", "01.01.98", "0", "  0.0"},        // from after to
        {"30.12.1899", "30.12.1899", "0", "  7.0"},    // the row without a date
        {"01.01.1900", "31.12.2100", "0", "1117.8"},
        {"30.12.1899", "30.12.1899", "3", "  7.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sum(c.fra, c.til, c.kar).toStdString(), c.text)
            << c.fra << " - " << c.til << ", kar " << c.kar;
}

TEST_F(FeedSum, EndsOnTheLastRowWithControlsResumedAndTheGridToldOnce) {
    platform::TDataSource source;
    source.SetDataSet(&log.fortable);
    int dataChanges = 0;
    QObject::connect(&source, &platform::TDataSource::dataChanged, [&] { ++dataChanges; });
    sum("01.01.98", "31.12.98", "0");
    EXPECT_FALSE(log.fortable.ControlsDisabled());
    EXPECT_TRUE(log.fortable.Eof());
    EXPECT_EQ(log.fortable.RecNo(), log.fortable.RecordCount());
    EXPECT_EQ(log.fortableDATO.AsString(), "01.01.1999");
    EXPECT_EQ(dataChanges, 1);
}

TEST_F(FeedSum, PostsAPendingRowFirstWithTheRecordRules) {
    log.fortable.Insert();
    log.fortableDATO.SetText("02.01.1998");
    log.fortableFORMENGDE.SetText("100");
    log.fortableFORTYPE.SetText("xx");
    EXPECT_EQ(sum("01.01.98", "31.12.98", "0").toStdString(), "117.8");
    log.fortable.First();
    while (!log.fortable.Eof() && log.fortableDATO.AsString() != "02.01.1998") log.fortable.Next();
    EXPECT_EQ(log.fortableFORTYPE.AsString().toStdString(), "XXL");
}

TEST_F(FeedSum, FailuresPropagateWithControlsResumedAndTheTableWhereItStopped) {
    struct Case {
        const char* fra;
        const char* til;
        const char* kar;
        const char* message;
        const char* stoppedAt;  // DATO of the current row after the failure
    };
    const Case cases[] = {
        {"32.13.98", "31.12.98", "0", "«32.13.98» er ikke en gyldig dato.", ""},
        {"01.01.98", "31.02.98", "0", "«31.02.98» er ikke en gyldig dato.", ""},
        {"01.01.97", "31.12.97", "2", "«B1» er ikke et gyldig tall.", "31.12.1997"},
        {"01.01.99", "31.12.99", "2", "«» er ikke et gyldig tall.", "01.01.1999"},
    };
    for (const auto& c : cases) {
        try {
            sum(c.fra, c.til, c.kar);
            ADD_FAILURE() << "no error for " << c.fra << " - " << c.til;
        } catch (const platform::EConvertError& e) {
            EXPECT_EQ(e.Message().toStdString(), c.message);
        }
        EXPECT_FALSE(log.fortable.ControlsDisabled());
        EXPECT_FALSE(log.fortable.Eof());
        EXPECT_EQ(log.fortableDATO.AsString().toStdString(), c.stoppedAt) << c.fra;
    }
}

TEST_F(FeedSum, EmptyLogGivesZeroAndAClosedTableItsError) {
    log.fortable.First();
    while (!log.fortable.IsEmpty()) log.fortable.Delete();
    EXPECT_EQ(sum("01.01.98", "31.12.98", "0").toStdString(), "  0.0");

    log.close();
    try {
        sum("01.01.98", "31.12.98", "0");
        ADD_FAILURE() << "a closed table summed";
    } catch (const platform::EDatabaseError& e) {
        EXPECT_EQ(e.Message().toStdString(), platform::kClosedMessage);
    }
    EXPECT_FALSE(log.fortable.ControlsDisabled());
}

}  // namespace
}  // namespace tavrin::log
