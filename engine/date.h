// Calendar dates as the engine stores them: a proleptic-Gregorian year, month and day, with the
// day counts that the file formats and the program need (Julian Day Number for index keys, days
// since 30 December 1899 for the program's date-time values).
#pragma once

#include <compare>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin::engine {

struct Date {
    int year = 0;
    int month = 0;
    int day = 0;
    auto operator<=>(const Date&) const = default;
};

bool isValid(const Date& date);  // years 1 to 9999, a real day of a real month

// Julian Day Number: 1 January 4713 BC is day 0, 1 January 1981 is 2444606.
std::int64_t toJulianDay(const Date& date);
Date fromJulianDay(std::int64_t jdn);

// Date-time values count days since 30 December 1899 (day 0).
inline constexpr std::int64_t kJulianDayOfDateTimeZero = 2415019;
inline double toDateTime(const Date& date) {
    return static_cast<double>(toJulianDay(date) - kJulianDayOfDateTimeZero);
}

// "YYYYMMDD" as DBF date fields and DTOS keys hold it; nullopt for anything else.
std::optional<Date> parseYyyymmdd(std::string_view text);
std::string formatYyyymmdd(const Date& date);

// The local calendar time of `when` by the system's time zone, on every system.
std::tm localTime(std::time_t when);
// Today's date by the local clock, as the file headers record the last update.
Date localToday();

}  // namespace tavrin::engine
