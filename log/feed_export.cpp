#include "log/feed_export.h"

#include <algorithm>
#include <cstdio>

#include "log/csv_text.h"
#include "log/decimal_text.h"

namespace tavrin::log {

namespace {

constexpr std::size_t kPieceBytes = 1 << 20;

}  // namespace

void appendExportText(std::string& out, const platform::TField& field) {
    const engine::Value value = field.Value();
    if (const auto* text = std::get_if<std::string>(&value)) {
        out += *text;
    } else if (const auto* number = std::get_if<double>(&value)) {
        appendStoredDecimal(out, *number, field.Decimals());
    } else if (const auto* date = std::get_if<engine::Date>(&value)) {
        // dd.MM.yyyy; a stored date has a year of four digits.
        auto digit = [](int v) { return static_cast<char>('0' + v % 10); };
        const char text[] = {
            digit(date->day / 10),    digit(date->day),        '.',
            digit(date->month / 10),  digit(date->month),      '.',
            digit(date->year / 1000), digit(date->year / 100), digit(date->year / 10),
            digit(date->year)};
        out.append(text, sizeof text);
    }
}

QString exportText(const platform::TField& field) {
    std::string text;
    appendExportText(text, field);
    return QString::fromStdString(text);
}

int exportFeedLog(platform::TTable& fortable, const FeedFilter& filter, const TextSink& out) {
    const auto& fields = fortable.Fields();
    const platform::TField& dato = fortable.FieldByName(QStringLiteral("DATO"));
    const platform::TField& karnr = fortable.FieldByName(QStringLiteral("KARNR"));

    QStringList labels;
    for (const platform::TField* field : fields) labels << field->DisplayLabel();
    std::string piece = kUtf8ByteOrderMark + csvRecord(labels).toStdString();

    int rows = 0;
    std::string text;
    for (filter.seekPeriod(fortable); !fortable.Eof() && !filter.pastPeriod(dato);
         fortable.Next()) {
        if (!filter.matches(dato, karnr)) continue;
        for (const platform::TField* field : fields) {
            if (field != fields.front()) piece += kCsvSeparator;
            text.clear();
            appendExportText(text, *field);
            appendCsvField(piece, text);
        }
        piece += kCsvRecordEnd;
        ++rows;
        if (piece.size() >= kPieceBytes) {
            out(QByteArray::fromStdString(piece));
            piece.clear();
        }
    }
    out(QByteArray::fromStdString(piece));
    return rows;
}

}  // namespace tavrin::log
