#include "log/csv_text.h"

namespace tavrin::log {

void appendCsvField(std::string& out, std::string_view utf8) {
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

QString csvField(const QString& text) {
    std::string out;
    appendCsvField(out, text.toStdString());
    return QString::fromStdString(out);
}

QByteArray csvRecord(const QStringList& fields) {
    std::string line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0) line += kCsvSeparator;
        appendCsvField(line, fields[i].toStdString());
    }
    line += kCsvRecordEnd;
    return QByteArray::fromStdString(line);
}

}  // namespace tavrin::log
