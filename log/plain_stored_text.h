// A field's text straight from its stored bytes, for walks that write many rows (the export, the
// dump): where the bytes are in the form the text would take anyway, they are copied (a date
// turned about), with no value made of them. Bytes in any other form are left to the field's
// value, which gives the same text the longer way.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

#include "engine/dbf/codepage.h"
#include "platform/data/field.h"

namespace tavrin::log {

// How the text is written: the decimal point of numbers, the order of a date, and the characters
// of a text that leave it to its value (to be quoted or replaced there).
struct PlainTextForm {
    char decimalPoint = '.';
    bool yearFirst = false;  // yyyy-MM-dd; else dd.MM.yyyy
    std::string_view refused;
};

namespace plain {

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A stored number in the form the column's decimals give, as dBASE writes it: a minus, digits
// without a leading zero, the point and exactly `decimals` digits, at most 15 digits in all, and
// no minus before zero. Its double then prints back as the same digits, so the text is what the
// value would give.
inline bool isCanonicalNumber(std::string_view t, int decimals) {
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
inline std::optional<std::string_view> plainDeclared(std::optional<std::string_view> t,
                                                     int decimals) {
    if (!t || t->empty()) return t;
    const std::size_t point = decimals <= 0 ? 0 : static_cast<std::size_t>(decimals) + 1;
    if (t->size() <= point) return std::nullopt;  // no digit before the point
    if (t->size() - point > 1 && t->front() == '0') return std::nullopt;  // a leading zero
    return t;
}

}  // namespace plain

// What a field's plain text may take beyond its stored bytes as UTF-8: a date's ten for its
// eight.
inline constexpr std::size_t kPlainExtra = 10;

// The field's text straight from its stored bytes in row, read by the column's reader, where they
// are in the form the text takes anyway and hold none of form's refused characters, written at
// `at`, where there is room for the stored bytes as UTF-8 and ten more: the end of what was
// written, or nullptr to leave it to the value. checkedDate holds the eight bytes of the date a
// walk read last and found to be one (rows in date order share their dates), 0 for none: eight NULs
// are a blank date.
[[gnu::always_inline]] inline char* writePlainStoredText(
    char* at, const platform::TField& field, platform::TFieldType type, engine::CodePage page,
    const engine::FieldReader& reader, std::span<const std::uint8_t> row,
    std::uint64_t& checkedDate, const PlainTextForm& form) {
    switch (type) {
        case platform::TFieldType::ftString: {
            const std::string_view t = reader.valueBytes(row);
            // Below 0x80 every code page is ASCII, and so is UTF-8; above, the code page decides,
            // and its characters there are none that are refused.
            bool ascii = true;
            for (char c : t) {
                for (char refused : form.refused)
                    if (c == refused) return nullptr;
                ascii = ascii && static_cast<unsigned char>(c) < 0x80;
            }
            if (ascii) return std::copy(t.begin(), t.end(), at);
            return engine::decodeTextInto(
                {reinterpret_cast<const std::uint8_t*>(t.data()), t.size()}, page, at);
        }
        case platform::TFieldType::ftFloat: {
            std::string_view t;
            if (const auto plain =
                    plain::plainDeclared(reader.declaredNumber(row), field.Decimals())) {
                t = *plain;
            } else {
                t = reader.valueBytes(row);
                if (!t.empty() && !plain::isCanonicalNumber(t, field.Decimals())) return nullptr;
            }
            char* const end = std::copy(t.begin(), t.end(), at);
            if (!t.empty() && field.Decimals() > 0) end[-field.Decimals() - 1] = form.decimalPoint;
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
            if (form.yearFirst) {
                const char text[] = {t[0], t[1], t[2], t[3], '-', t[4], t[5], '-', t[6], t[7]};
                return std::copy(std::begin(text), std::end(text), at);
            }
            const char text[] = {t[6], t[7], '.', t[4], t[5], '.', t[0], t[1], t[2], t[3]};
            return std::copy(std::begin(text), std::end(text), at);
        }
    }
    return nullptr;
}

}  // namespace tavrin::log
