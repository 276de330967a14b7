#include "log/feed_export.h"

#include <algorithm>
#include <cstdio>

#include "engine/dbf/record_codec.h"
#include "log/csv_text.h"
#include "log/decimal_text.h"

namespace tavrin::log {

namespace {

constexpr std::size_t kPieceBytes = 1 << 20;

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\0')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
    return s;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A stored number in the form the column's decimals give, as dBASE writes it: a minus, digits
// without a leading zero, the point and exactly `decimals` digits, at most 15 digits in all, and
// no minus before zero. Its double then prints back as the same digits, so the text is what the
// export would write from the value.
bool isCanonicalNumber(std::string_view t, int decimals) {
    const bool negative = !t.empty() && t.front() == '-';
    if (negative) t.remove_prefix(1);
    if (decimals < 0 || decimals > 14) return false;
    const auto d = static_cast<std::size_t>(decimals);
    const std::size_t whole = d == 0 ? t.size() : t.size() > d ? t.size() - d - 1 : 0;
    if (whole == 0 || whole + d > 15) return false;
    if (d > 0 && t[whole] != '.') return false;
    if (whole > 1 && t.front() == '0') return false;
    bool nonZero = false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (d > 0 && i == whole) continue;
        if (!isDigit(t[i])) return false;
        nonZero = nonZero || t[i] != '0';
    }
    return nonZero || !negative;
}

// The field's text straight from its stored bytes where they are in the form the export
// writes anyway and need no quoting in CSV; false leaves it to the value.
bool appendPlainStoredText(std::string& out, const platform::TField& field) {
    const std::optional<std::string_view> stored = field.CurrentStoredText();
    if (!stored) return false;
    switch (field.DataType()) {
        case platform::TFieldType::ftString: {
            std::string_view t = *stored;
            while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.remove_suffix(1);
            // Below 0x80 every code page is ASCII, and so is UTF-8; above, the code page decides.
            for (char c : t)
                if (static_cast<unsigned char>(c) >= 0x80 || c == ';' || c == '"' || c == '\r' ||
                    c == '\n')
                    return false;
            out += t;
            return true;
        }
        case platform::TFieldType::ftFloat: {
            const std::string_view t = trimmed(*stored);
            if (t.empty()) return true;
            if (!isCanonicalNumber(t, field.Decimals())) return false;
            const std::size_t at = out.size();
            out += t;
            if (field.Decimals() > 0)
                out[at + t.size() - static_cast<std::size_t>(field.Decimals()) - 1] = kDecimalComma;
            return true;
        }
        case platform::TFieldType::ftDate: {
            const engine::StoredDate date = engine::parseStoredDate(*stored);
            if (date.kind == engine::StoredKind::Blank) return true;
            if (date.kind != engine::StoredKind::Value || stored->size() != 8) return false;
            const std::string_view t = *stored;  // yyyyMMdd, checked
            const char text[] = {t[6], t[7], '.', t[4], t[5], '.', t[0], t[1], t[2], t[3]};
            out.append(text, sizeof text);
            return true;
        }
    }
    return false;
}

}  // namespace

void appendExportText(std::string& out, const platform::TField& field) {
    if (appendPlainStoredText(out, field)) return;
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
            if (appendPlainStoredText(piece, *field)) continue;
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
