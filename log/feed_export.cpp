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

namespace tavrin::log {

namespace {

constexpr std::size_t kPieceBytes = 1 << 20;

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

// A number in its column's declared form (engine::FieldReader::declaredNumber) that needs nothing
// more to be canonical: blank, or a digit before the point and no leading zero. nullopt leaves the
// stored text to isCanonicalNumber.
std::optional<std::string_view> plainDeclared(std::optional<std::string_view> t, int decimals) {
    if (!t || t->empty()) return t;
    const std::size_t point = decimals <= 0 ? 0 : static_cast<std::size_t>(decimals) + 1;
    if (t->size() <= point) return std::nullopt;  // no digit before the point
    if (t->size() - point > 1 && t->front() == '0') return std::nullopt;  // a leading zero
    return t;
}

// The field's text straight from its stored bytes in row, read by the column's reader, where they
// are in the form the export writes anyway and need no quoting in CSV, written at `at`, where there
// is room for the stored bytes as UTF-8 and ten more: the end of what was written, or nullptr to
// leave it to the value. checkedDate holds the eight bytes of the date a walk read last and found
// to be one (rows in date order share their dates), 0 for none: eight NULs are a blank date.
[[gnu::always_inline]] inline char* writePlainStoredText(char* at, const platform::TField& field,
                                                         platform::TFieldType type,
                                                         engine::CodePage page,
                                                         const engine::FieldReader& reader,
                                                         std::span<const std::uint8_t> row,
                                                         std::uint64_t& checkedDate) {
    switch (type) {
        case platform::TFieldType::ftString: {
            const std::string_view t = reader.valueBytes(row);
            // Below 0x80 every code page is ASCII, and so is UTF-8; above, the code page decides,
            // and its characters there are none that CSV quotes.
            bool ascii = true;
            for (char c : t) {
                if (c == ';' || c == '"' || c == '\r' || c == '\n') return nullptr;
                ascii = ascii && static_cast<unsigned char>(c) < 0x80;
            }
            if (ascii) return std::copy(t.begin(), t.end(), at);
            return engine::decodeTextInto(
                {reinterpret_cast<const std::uint8_t*>(t.data()), t.size()}, page, at);
        }
        case platform::TFieldType::ftFloat: {
            std::string_view t;
            if (const auto plain = plainDeclared(reader.declaredNumber(row), field.Decimals())) {
                t = *plain;
            } else {
                t = reader.valueBytes(row);
                if (!t.empty() && !isCanonicalNumber(t, field.Decimals())) return nullptr;
            }
            char* const end = std::copy(t.begin(), t.end(), at);
            if (!t.empty() && field.Decimals() > 0) end[-field.Decimals() - 1] = kDecimalComma;
            return end;
        }
        case platform::TFieldType::ftDate: {
            const std::string_view stored = reader.bytes(row);
            if (stored.size() != 8) return nullptr;
            std::uint64_t bytes = 0;
            std::memcpy(&bytes, stored.data(), sizeof bytes);
            if (bytes != checkedDate) {
                const engine::StoredDate date = reader.date(row);
                if (date.kind == engine::StoredKind::Blank) return at;
                if (date.kind != engine::StoredKind::Value) return nullptr;
                checkedDate = bytes;
            }
            const std::string_view t = stored;  // yyyyMMdd, checked
            const char text[] = {t[6], t[7], '.', t[4], t[5], '.', t[0], t[1], t[2], t[3]};
            return std::copy(std::begin(text), std::end(text), at);
        }
    }
    return nullptr;
}

// What a field's plain text may take beyond its stored bytes as UTF-8: a date's ten for its
// eight.
constexpr std::size_t kPlainExtra = 10;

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
                                     *field.ColumnReader(), row.bytes(), noDate)) {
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

    // The rows' text, handed on in pieces of about kPieceBytes. Each row is written in place,
    // with room made for it once: its fields' stored bytes, ten more each, and the separators.
    std::vector<char> piece(header.begin(), header.end());
    std::size_t used = piece.size();
    auto room = [&](std::size_t bytes) {
        if (piece.size() - used < bytes) piece.resize(used + bytes + kPieceBytes);
        return piece.data() + used;
    };
    std::vector<platform::TFieldType> types;
    std::vector<const engine::FieldReader*> readers;  // every field's, while the table is open
    for (const platform::TField* field : fields) {
        types.push_back(field->DataType());
        readers.push_back(field->ColumnReader());
    }
    const std::size_t fieldsRoom = fields.size() * (kPlainExtra + 1) + std::size(kCsvRecordEnd);
    std::uint64_t checkedDate = 0;
    int rows = 0;
    std::string text, quoted;
    for (filter.seekPeriod(fortable); !fortable.Eof() && !filter.pastPeriod(dato);
         fortable.Next()) {
        if (!filter.matches(dato, karnr)) continue;
        const engine::Record* row = fortable.CurrentRecord();
        const std::size_t rowRoom =
            fieldsRoom + (row ? row->bytes().size() * engine::kMostUtf8BytesPerByte : 0);
        const engine::CodePage page = row ? row->codePage() : engine::CodePage::Cp1252;
        char* at = room(rowRoom);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const platform::TField* field = fields[i];
            if (i > 0) *at++ = kCsvSeparator;
            if (row) {
                if (char* end = writePlainStoredText(at, *field, types[i], page, *readers[i],
                                                     row->bytes(), checkedDate)) {
                    at = end;
                    continue;
                }
            }
            used = static_cast<std::size_t>(at - piece.data());
            text.clear();
            appendValueText(text, *field);
            quoted.clear();
            appendCsvField(quoted, text);
            at = std::copy(quoted.begin(), quoted.end(), room(quoted.size() + rowRoom));
        }
        at = std::copy(std::begin(kCsvRecordEnd), std::end(kCsvRecordEnd) - 1, at);
        used = static_cast<std::size_t>(at - piece.data());
        ++rows;
        if (used >= kPieceBytes) {
            out(QByteArray(piece.data(), static_cast<qsizetype>(used)));
            used = 0;
        }
    }
    out(QByteArray(piece.data(), static_cast<qsizetype>(used)));
    return rows;
}

}  // namespace tavrin::log
