// The text conversions of the platform: today's date, whole numbers with a default, texts to
// dates and numbers and back under the regional settings, ASCII upper case, and fixed-point text
// with a width. Date-time values count days since 30 December 1899; the fraction is the time.
// Conversions that fail throw EConvertError with the typed text inside «».
#pragma once

#include <QString>
#include <optional>

#include "engine/date.h"
#include "platform/data/format_settings.h"

namespace tavrin::platform {

using TDateTime = double;

// Today as a whole day, from the system clock.
TDateTime Date();

// The whole number a text holds (spaces around it allowed, an optional sign), else def.
int StrToIntDef(const QString& text, int def);

// The errors of a text that is not a date, or not a number (EConvertError).
[[noreturn]] void NotADate(const QString& text);
[[noreturn]] void NotANumber(const QString& text);

// Day, month and year in the order and with the separator of the settings, then optionally a
// time of day (hours:minutes[:seconds]) after a space. Day and month alone are in the current
// year; a year of one or two digits falls in the hundred years that start 50 years before the
// current year. Throws NotADate's error.
TDateTime StrToDateTime(const QString& text);
TDateTime StrToDateTime(const QString& text, const TFormatSettings& settings, int currentYear);
// As StrToDateTime, then the whole day.
TDateTime StrToDate(const QString& text);

// A number with the settings' decimal separator, an optional sign and exponent, spaces around
// allowed. Throws NotANumber's error.
double StrToFloat(const QString& text);
double StrToFloat(const QString& text, const TFormatSettings& settings);

// Only a to z change, to A to Z.
QString UpperCase(const QString& text);

// The date of a date-time value in the short date format.
QString DateToStr(TDateTime value);
QString DateToStr(TDateTime value, const TFormatSettings& settings);
// The date, and the time of day when it has one.
QString DateTimeToStr(TDateTime value);
// General format, up to 15 significant digits, with the settings' decimal separator.
QString FloatToStr(double value);
QString FloatToStr(double value, const TFormatSettings& settings);

// Fixed-point text with `decimals` decimals and a full stop whatever the settings, right-aligned
// in at least `width` characters, padded with spaces on the left (as Pascal's Str(x:w:d)).
QString FixedStr(double value, int width, int decimals);

// Between date-time values and the engine's calendar dates. A date-time outside years 1..9999
// has no date.
TDateTime DateToDateTime(const engine::Date& date);
std::optional<engine::Date> DateTimeToDate(TDateTime value);

}  // namespace tavrin::platform
