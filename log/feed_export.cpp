#include "log/feed_export.h"

#include "log/csv_text.h"
#include "log/decimal_text.h"

namespace tavrin::log {

namespace {

constexpr qsizetype kPieceBytes = 1 << 20;

}  // namespace

QString ExportText(const platform::TField& field) {
    const engine::Value value = field.Value();
    if (const auto* text = std::get_if<std::string>(&value)) return QString::fromStdString(*text);
    if (const auto* number = std::get_if<double>(&value))
        return StoredDecimalText(*number, field.Decimals());
    if (const auto* date = std::get_if<engine::Date>(&value))
        return QString::asprintf("%02d.%02d.%04d", date->day, date->month, date->year);
    return QString();
}

int ExportFeedLog(platform::TTable& fortable, const FeedFilter& filter, const TextSink& out) {
    const auto& fields = fortable.Fields();
    const platform::TField& dato = fortable.FieldByName(QStringLiteral("DATO"));
    const platform::TField& karnr = fortable.FieldByName(QStringLiteral("KARNR"));

    QByteArray piece(kUtf8ByteOrderMark);
    QStringList texts;
    for (const platform::TField* field : fields) texts << field->DisplayLabel();
    piece += CsvRecord(texts);

    int rows = 0;
    for (fortable.First(); !fortable.Eof(); fortable.Next()) {
        if (!filter.Matches(dato, karnr)) continue;
        texts.clear();
        for (const platform::TField* field : fields) texts << ExportText(*field);
        piece += CsvRecord(texts);
        ++rows;
        if (piece.size() >= kPieceBytes) {
            out(piece);
            piece.clear();
        }
    }
    out(piece);
    return rows;
}

}  // namespace tavrin::log
