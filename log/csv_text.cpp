#include "log/csv_text.h"

#include <algorithm>

namespace tavrin::log {

void appendCsvField(std::string& out, std::string_view utf8) {
    // One pass over a short field, rather than a search for each of the four characters.
    const bool plain = std::none_of(utf8.begin(), utf8.end(), [](char c) {
        return c == ';' || c == '"' || c == '\r' || c == '\n';
    });
    if (plain) {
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
