#include "platform/data/conversions.h"

#include <QDate>
#include <QStringList>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/data/database_error.h"

namespace tavrin::platform {

void NotADate(const QString& text) {
    throw EConvertError(QStringLiteral("«%1» er ikke en gyldig dato.").arg(text));
}

void NotANumber(const QString& text) {
    throw EConvertError(QStringLiteral("«%1» er ikke et gyldig tall.").arg(text));
}

namespace {

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// A run of 1 to maxDigits ASCII digits.
std::optional<int> digits(const QString& text, int maxDigits) {
    if (text.isEmpty() || text.size() > maxDigits) return std::nullopt;
    int value = 0;
    for (QChar c : text) {
        if (!isDigit(c)) return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// The order of day, month and year in a short date format, as 'd', 'M', 'y'.
std::array<char, 3> dateOrder(const QString& format) {
    std::array<std::pair<qsizetype, char>, 3> at{
        {{format.indexOf(u'd'), 'd'}, {format.indexOf(u'M'), 'M'}, {format.indexOf(u'y'), 'y'}}};
    for (auto& [pos, letter] : at)
        if (pos < 0) return {'d', 'M', 'y'};
    std::sort(at.begin(), at.end());
    return {at[0].second, at[1].second, at[2].second};
}

int windowedYear(int twoDigits, int currentYear) {
    int start = currentYear - 50;
    int year = start - start % 100 + twoDigits;
    return year < start ? year + 100 : year;
}

std::optional<engine::Date> parseDate(const QString& text, const TFormatSettings& settings,
                                      int currentYear) {
    QStringList parts = text.split(settings.DateSeparator);
    if (parts.size() > 2 && parts.back().isEmpty()) parts.removeLast();  // "1.2.98."
    if (parts.size() != 2 && parts.size() != 3) return std::nullopt;
    auto order = dateOrder(settings.ShortDateFormat);
    engine::Date date{currentYear, 0, 0};
    int i = 0;
    for (char letter : order) {
        if (letter == 'y' && parts.size() == 2) continue;
        const QString& part = parts[i++];
        auto value = digits(part, letter == 'y' ? 4 : 2);
        if (!value) return std::nullopt;
        if (letter == 'd') date.day = *value;
        if (letter == 'M') date.month = *value;
        if (letter == 'y')
            date.year = part.size() <= 2 ? windowedYear(*value, currentYear) : *value;
    }
    if (!engine::isValid(date)) return std::nullopt;
    return date;
}

// hours:minutes[:seconds] as a fraction of a day.
std::optional<double> parseTime(const QString& text, const TFormatSettings& settings) {
    QStringList parts = text.split(settings.TimeSeparator);
    if (parts.size() != 2 && parts.size() != 3) return std::nullopt;
    std::array<int, 3> hms{0, 0, 0};
    const std::array<int, 3> limit{23, 59, 59};
    for (int i = 0; i < parts.size(); ++i) {
        auto value = digits(parts[i], 2);
        if (!value || *value > limit[i]) return std::nullopt;
        hms[i] = *value;
    }
    return (hms[0] * 3600.0 + hms[1] * 60.0 + hms[2]) / 86400.0;
}

std::string toAscii(const QString& text) {
    std::string out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c.unicode() > 127) return {};
        out.push_back(static_cast<char>(c.unicode()));
    }
    return out;
}

}  // namespace

TDateTime DateToDateTime(const engine::Date& date) { return engine::toDateTime(date); }

std::optional<engine::Date> DateTimeToDate(TDateTime value) {
    if (!std::isfinite(value) || std::fabs(value) > 4.0e6) return std::nullopt;
    // Before 30 December 1899 the whole part counts back and the fraction is still the time.
    auto days = static_cast<std::int64_t>(std::trunc(value));
    engine::Date date = engine::fromJulianDay(days + engine::kJulianDayOfDateTimeZero);
    if (!engine::isValid(date)) return std::nullopt;
    return date;
}

TDateTime Date() {
    QDate today = QDate::currentDate();
    return DateToDateTime({today.year(), today.month(), today.day()});
}

int StrToIntDef(const QString& text, int def) {
    QString s = text.trimmed();
    int start = (!s.isEmpty() && (s[0] == u'+' || s[0] == u'-')) ? 1 : 0;
    if (s.size() == start || s.size() - start > 10) return def;
    long long value = 0;
    for (int i = start; i < s.size(); ++i) {
        if (!isDigit(s[i])) return def;
        value = value * 10 + (s[i].unicode() - u'0');
    }
    if (s[0] == u'-') value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return def;
    return static_cast<int>(value);
}

TDateTime StrToDateTime(const QString& text, const TFormatSettings& settings, int currentYear) {
    QString s = text.trimmed();
    qsizetype space = -1;
    for (qsizetype i = 0; i < s.size(); ++i)
        if (s[i].isSpace()) {
            space = i;
            break;
        }
    auto date = parseDate(space < 0 ? s : s.left(space), settings, currentYear);
    if (!date) NotADate(text);
    TDateTime result = DateToDateTime(*date);
    if (space >= 0) {
        auto time = parseTime(s.mid(space).trimmed(), settings);
        if (!time) NotADate(text);
        result = result < 0 ? result - *time : result + *time;
    }
    return result;
}

TDateTime StrToDateTime(const QString& text) {
    return StrToDateTime(text, FormatSettings(), QDate::currentDate().year());
}

TDateTime StrToDate(const QString& text) { return std::trunc(StrToDateTime(text)); }

double StrToFloat(const QString& text, const TFormatSettings& settings) {
    QString s = text.trimmed();
    // Only digits, one sign in front, the decimal separator and an exponent are allowed.
    QString plain;
    bool mantissaDigit = false, separator = false, exponent = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        QChar c = s[i];
        if (isDigit(c)) {
            mantissaDigit = mantissaDigit || !exponent;
            plain += c;
        } else if ((c == u'+' || c == u'-') &&
                   (i == 0 || (exponent && (s[i - 1] == u'e' || s[i - 1] == u'E')))) {
            if (c == u'-') plain += c;
        } else if (c == settings.DecimalSeparator && !separator && !exponent) {
            separator = true;
            plain += u'.';
        } else if ((c == u'e' || c == u'E') && mantissaDigit && !exponent && i + 1 < s.size()) {
            exponent = true;
            plain += u'e';
        } else {
            NotANumber(text);
        }
    }
    if (!mantissaDigit) NotANumber(text);
    std::string ascii = toAscii(plain);
    double value = 0;
    auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (ec != std::errc() || end != ascii.data() + ascii.size() || !std::isfinite(value))
        NotANumber(text);
    return value;
}

double StrToFloat(const QString& text) { return StrToFloat(text, FormatSettings()); }

QString UpperCase(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 32);
    return out;
}

QString DateToStr(TDateTime value, const TFormatSettings& settings) {
    auto date = DateTimeToDate(value);
    if (!date) return {};
    QString out;
    const QString& format = settings.ShortDateFormat;
    for (qsizetype i = 0; i < format.size();) {
        QChar c = format[i];
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == c) ++run;
        if (c == u'd')
            out += QString::number(date->day).rightJustified(run >= 2 ? 2 : 1, u'0');
        else if (c == u'M')
            out += QString::number(date->month).rightJustified(run >= 2 ? 2 : 1, u'0');
        else if (c == u'y')
            out += run <= 2 ? QString::number(date->year % 100).rightJustified(2, u'0')
                            : QString::number(date->year).rightJustified(4, u'0');
        else
            out += QString(run, settings.DateSeparator);
        i += run;
    }
    return out;
}

QString DateToStr(TDateTime value) { return DateToStr(value, FormatSettings()); }

QString DateTimeToStr(TDateTime value) {
    QString out = DateToStr(value);
    double fraction = std::fabs(value - std::trunc(value));
    auto seconds = static_cast<int>(std::lround(fraction * 86400.0));
    if (seconds == 0 || seconds >= 86400) return out;
    QChar sep = FormatSettings().TimeSeparator;
    return out + u' ' + QString::number(seconds / 3600).rightJustified(2, u'0') + sep +
           QString::number(seconds / 60 % 60).rightJustified(2, u'0') + sep +
           QString::number(seconds % 60).rightJustified(2, u'0');
}

QString FloatToStr(double value, const TFormatSettings& settings) {
    if (value == 0) return QStringLiteral("0");
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    if (ec != std::errc()) return {};
    QString text = QString::fromLatin1(buf, end - buf);
    qsizetype e = text.indexOf(u'e');
    if (e >= 0) {  // 1e+20 -> 1E20, 1e-05 -> 1E-5
        QString mantissa = text.left(e);
        int exponent = text.mid(e + 1).toInt();
        text = mantissa + u'E' + QString::number(exponent);
    }
    text.replace(u'.', settings.DecimalSeparator);
    return text;
}

QString FloatToStr(double value) { return FloatToStr(value, FormatSettings()); }

QString FixedStr(double value, int width, int decimals) {
    char buf[512];
    decimals = std::clamp(decimals, 0, 100);
    auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    QString text = ec == std::errc() ? QString::fromLatin1(buf, end - buf) : QString();
    return text.rightJustified(std::max(width, 0), u' ');
}

}  // namespace tavrin::platform
