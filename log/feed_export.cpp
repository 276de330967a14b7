#include "log/feed_export.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "engine/dbf/codepage.h"
#include "log/controls_suspended.h"
#include "log/csv_text.h"
#include "log/decimal_text.h"
#include "log/plain_rows.h"
#include "log/plain_stored_text.h"

namespace tavrin::log {

namespace {

// Text in CSV for a Norwegian spreadsheet: a decimal comma, dd.MM.yyyy, and what CSV quotes left
// to the value.
constexpr PlainTextForm kCsvForm{kDecimalComma, false, ";\"\r\n"};
constexpr PlainRowsForm kCsvRows{kCsvForm, kCsvSeparator,
                                 std::string_view(kCsvRecordEnd, std::size(kCsvRecordEnd) - 1)};

// The field's text from its value: for stored bytes that are not in the plain form.
void appendValueText(std::string& out, const platform::TField& field) {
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

}  // namespace

void appendExportText(std::string& out, const platform::TField& field) {
    if (const auto stored = field.CurrentStoredText()) {
        const engine::Record& row = *field.DataSet()->CurrentRecord();
        const std::size_t at = out.size();
        out.resize(at + stored->size() * engine::kMostUtf8BytesPerByte + kPlainExtra);
        std::uint64_t noDate = 0;
        if (char* end =
                writePlainStoredText(out.data() + at, field, field.DataType(), row.codePage(),
                                     *field.ColumnReader(), row.bytes(), noDate, kCsvForm)) {
            out.resize(static_cast<std::size_t>(end - out.data()));
            return;
        }
        out.resize(at);
    }
    appendValueText(out, field);
}

QString exportText(const platform::TField& field) {
    std::string text;
    appendExportText(text, field);
    return QString::fromStdString(text);
}

int exportFeedLog(platform::TTable& fortable, const FeedFilter& filter, const TextSink& out) {
    const ControlsSuspended suspended(fortable);
    const auto& fields = fortable.Fields();
    const platform::TField& dato = fortable.FieldByName(QStringLiteral("DATO"));
    const platform::TField& karnr = fortable.FieldByName(QStringLiteral("KARNR"));

    QStringList labels;
    for (const platform::TField* field : fields) labels << field->DisplayLabel();
    const std::string header = kUtf8ByteOrderMark + csvRecord(labels).toStdString();

    PlainRows<kCsvRows> rows(fields, header);
    int count = 0;
    std::string text;
    for (filter.seekPeriod(fortable); !fortable.Eof() && !filter.pastPeriod(dato);
         fortable.Next()) {
        if (!filter.matches(dato, karnr)) continue;
        rows.write(fortable.CurrentRecord(), [&](std::string& quoted, const platform::TField& field) {
            text.clear();
            appendValueText(text, field);
            appendCsvField(quoted, text);
        });
        ++count;
        if (rows.full()) {
            out(QByteArray(rows.piece().data(), static_cast<qsizetype>(rows.piece().size())));
            rows.handedOn();
        }
    }
    out(QByteArray(rows.piece().data(), static_cast<qsizetype>(rows.piece().size())));
    return count;
}

}  // namespace tavrin::log
