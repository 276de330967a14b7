// The process's regional settings, as the platform keeps them: the short date format and the
// separators that dates, times and numbers are shown and typed with. They are read once from the
// system's locale; a locale that names no region (C, C.UTF-8, POSIX) gives the Norwegian ones.
// Tests set them explicitly with SetFormatSettings.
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

// The settings in force; the first call reads the system's locale.
const TFormatSettings& FormatSettings();
void SetFormatSettings(const TFormatSettings& settings);

}  // namespace tavrin::platform
