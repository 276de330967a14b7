#include "platform/data/format_settings.h"

#include <QLocale>
#include <optional>

namespace tavrin::platform {

namespace {

// A Qt date format reduced to the letters d, M and y and the one separator between them.
void takeDateFormat(const QString& qtFormat, TFormatSettings& settings) {
    QString format;
    QChar separator;
    QChar last;
    for (QChar c : qtFormat) {
        if (c == u'd' || c == u'M' || c == u'y') {
            if (c != last && format.size() > 0 && !separator.isNull()) format += separator;
            format += c;
            last = c;
        } else if (!c.isLetter() && !c.isSpace() && separator.isNull() && !format.isEmpty()) {
            separator = c;
        }
    }
    // Keep only the widths the conversions know: d/dd, M/MM, yy/yyyy.
    QString normal;
    for (int i = 0; i < format.size();) {
        QChar c = format[i];
        int run = 1;
        while (i + run < format.size() && format[i + run] == c) ++run;
        if (c == u'y')
            normal += run <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
        else if (c == u'd' || c == u'M')
            normal += QString(run >= 2 ? 2 : 1, c);
        else
            normal += c;
        i += run;
    }
    if (normal.count(u'd') == 0 || normal.count(u'M') == 0 || normal.count(u'y') == 0) return;
    settings.ShortDateFormat = normal;
    if (!separator.isNull()) settings.DateSeparator = separator;
}

QChar timeSeparator(const QString& qtFormat, QChar fallback) {
    int h = qtFormat.indexOf(u'h', 0, Qt::CaseInsensitive);
    if (h < 0) return fallback;
    for (int i = h; i < qtFormat.size(); ++i)
        if (!qtFormat[i].isLetter()) return qtFormat[i];
    return fallback;
}

// Whether a locale name names a region: not C, POSIX or nothing.
bool namesRegion(const QString& localeName) {
    const QString base = localeName.section(u'.', 0, 0).section(u'@', 0, 0);
    if (base.isEmpty() || base == u"C" || base == u"POSIX") return false;
    return QLocale(base).language() != QLocale::C;
}

// Whether the system's locale has the user's settings of a category (LC_TIME, LC_NUMERIC). On
// Windows it always has: the Region settings. Elsewhere the locale the category follows, as
// POSIX orders the variables (LC_ALL, then the category's own, then LANG), must name a region.
bool userHasSettings([[maybe_unused]] const char* category) {
#ifdef _WIN32
    return true;
#else
    for (const char* variable : {"LC_ALL", category, "LANG"}) {
        const QString name = qEnvironmentVariable(variable);
        if (!name.isEmpty()) return namesRegion(name);
    }
    return false;
#endif
}

// The dates and times of a locale, then its numbers, each when asked for.
TFormatSettings settingsOf(const QLocale& locale, bool dates, bool numbers) {
    TFormatSettings settings = NorwegianFormatSettings();
    if (dates) {
        takeDateFormat(locale.dateFormat(QLocale::ShortFormat), settings);
        settings.TimeSeparator =
            timeSeparator(locale.timeFormat(QLocale::ShortFormat), settings.TimeSeparator);
    }
    if (numbers) {
        const QString point = locale.decimalPoint();
        if (point.size() == 1) settings.DecimalSeparator = point[0];
    }
    return settings;
}

std::optional<TFormatSettings>& current() {
    static std::optional<TFormatSettings> settings;
    return settings;
}

}  // namespace

TFormatSettings NorwegianFormatSettings() { return TFormatSettings{}; }

TFormatSettings FormatSettingsForLocale(const QString& localeName) {
    if (!namesRegion(localeName)) return NorwegianFormatSettings();
    return settingsOf(QLocale(localeName.section(u'.', 0, 0).section(u'@', 0, 0)), true, true);
}

TFormatSettings SystemFormatSettings() {
    return settingsOf(QLocale::system(), userHasSettings("LC_TIME"), userHasSettings("LC_NUMERIC"));
}

const TFormatSettings& FormatSettings() {
    auto& settings = current();
    if (!settings) settings = SystemFormatSettings();
    return *settings;
}

void SetFormatSettings(const TFormatSettings& settings) { current() = settings; }

}  // namespace tavrin::platform
