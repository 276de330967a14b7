#include "engine/date.h"

#include <gtest/gtest.h>

namespace tavrin::engine {
namespace {

TEST(Date, JulianDaysOfKnownDates) {
    struct Case {
        Date date;
        std::int64_t jdn;
    };
    for (auto c : {Case{{1981, 1, 1}, 2444606}, Case{{1998, 1, 1}, 2450815},
                   Case{{2000, 2, 29}, 2451604}, Case{{2024, 8, 4}, 2460527},
                   Case{{1, 1, 1}, 1721426}, Case{{9999, 12, 31}, 5373484},
                   Case{{1899, 12, 30}, kJulianDayOfDateTimeZero}}) {
        EXPECT_EQ(toJulianDay(c.date), c.jdn) << c.date.year;
        EXPECT_EQ(fromJulianDay(c.jdn), c.date) << c.jdn;
    }
    EXPECT_EQ(toDateTime({1998, 1, 1}), 35796.0);
}

TEST(Date, RoundTripsEveryDayOfSomeCenturies) {
    for (std::int64_t j = toJulianDay({1890, 1, 1}); j < toJulianDay({2110, 1, 1}); ++j) {
        Date d = fromJulianDay(j);
        ASSERT_TRUE(isValid(d)) << j;
        ASSERT_EQ(toJulianDay(d), j);
    }
}

TEST(Date, ParsesOnlyRealDates) {
    EXPECT_EQ(parseYyyymmdd("20000229"), (Date{2000, 2, 29}));
    for (auto bad : {"19000229", "20001301", "20000100", "00000000", "        ", "2000 101",
                     "2000-1-1", "200001011"})
        EXPECT_EQ(parseYyyymmdd(bad), std::nullopt) << bad;
    EXPECT_EQ(formatYyyymmdd({987, 6, 5}), "09870605");
}

}  // namespace
}  // namespace tavrin::engine
