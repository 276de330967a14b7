// The process's regional settings, as the platform keeps them: the short date format and the
// separators that dates, times and numbers are shown and typed with. They are the user's own, read
// once from the system: on Windows the user's Region settings, with what the user changed in them
// (Qt's system locale asks Windows for them); elsewhere those of the locales LC_TIME (dates and
// times) and LC_NUMERIC (numbers) name, LC_ALL before them and LANG after them. A locale that
// names no region (C, C.UTF-8, POSIX) gives the Norwegian ones. Tests set them with
// SetFormatSettings.
#pragma once

#include <QChar>
#include <QString>

namespace tavrin::platform {

struct TFormatSettings {
    // Letters d, M and y give the order and the widths (dd, MM, yy or yyyy); the character
    // between them is shown as DateSeparator.
    QString ShortDateFormat = QStringLiteral("dd.MM.yyyy");
    QChar DateSeparator = u'.';
    QChar TimeSeparator = u':';
    QChar DecimalSeparator = u',';
    bool operator==(const TFormatSettings&) const = default;
};

// The Norwegian defaults.
TFormatSettings NorwegianFormatSettings();
// The settings of a locale by name ("nb_NO", "en_US", "C", ...).
TFormatSettings FormatSettingsForLocale(const QString& localeName);
// The user's settings as the system holds them now.
TFormatSettings SystemFormatSettings();

// The settings in force; the first call reads the system's.
const TFormatSettings& FormatSettings();
void SetFormatSettings(const TFormatSettings& settings);

}  // namespace tavrin::platform
