#include "log/csv_text.h"

namespace tavrin::log {

QString CsvField(const QString& text) {
    const bool quoted = text.contains(kCsvSeparator) || text.contains(u'"') ||
                        text.contains(u'\r') || text.contains(u'\n');
    if (!quoted) return text;
    QString doubled = text;
    doubled.replace(u'"', QStringLiteral("\"\""));
    return u'"' + doubled + u'"';
}

QByteArray CsvRecord(const QStringList& fields) {
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0) line += kCsvSeparator;
        line += CsvField(fields[i]);
    }
    return line.toUtf8() + "\r\n";
}

}  // namespace tavrin::log
