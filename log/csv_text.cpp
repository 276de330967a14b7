#include "log/csv_text.h"

namespace tavrin::log {

void AppendCsvField(std::string& out, std::string_view utf8) {
    if (utf8.find_first_of(";\"\r\n") == std::string_view::npos) {
        out += utf8;
        return;
    }
    out += '"';
    for (char c : utf8) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

QString CsvField(const QString& text) {
    std::string out;
    AppendCsvField(out, text.toStdString());
    return QString::fromStdString(out);
}

QByteArray CsvRecord(const QStringList& fields) {
    std::string line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0) line += kCsvSeparator;
        AppendCsvField(line, fields[i].toStdString());
    }
    line += kCsvRecordEnd;
    return QByteArray::fromStdString(line);
}

}  // namespace tavrin::log
