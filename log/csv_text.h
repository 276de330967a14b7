// CSV as a Norwegian spreadsheet opens it: UTF-8 after a byte-order mark, fields separated by
// semicolons, each record ended by CR LF. A field that holds a semicolon, a quote, CR or LF is
// put in quotes, its quotes doubled (as RFC 4180 has it, with ';' for ',').
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <string>
#include <string_view>

namespace tavrin::log {

inline constexpr char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";
inline constexpr char kCsvSeparator = ';';
inline constexpr char kCsvRecordEnd[] = "\r\n";

// One field in UTF-8 as it stands in a record: quoted when it must be.
void appendCsvField(std::string& out, std::string_view utf8);
QString csvField(const QString& text);

// One record in UTF-8, with its CR LF.
QByteArray csvRecord(const QStringList& fields);

}  // namespace tavrin::log
