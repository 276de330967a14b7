#include "engine/dbf/record_codec.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "engine/dbf/word_bytes.h"
#include "engine/error.h"

namespace tavrin::engine {

namespace {

std::string_view asText(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

using word_bytes::isPad;
using word_bytes::withoutPadding;
using word_bytes::withoutPaddingAfter;

constexpr std::uint64_t kExactMantissa = std::uint64_t{1} << 53;

Value decodeLogical(std::string_view text) {
    if (text.empty()) return Empty{};
    switch (text[0]) {
        case 'T':
        case 't':
        case 'Y':
        case 'y':
            return true;
        case 'F':
        case 'f':
        case 'N':
        case 'n':
            return false;
        default:
            return Empty{};
    }
}

[[noreturn]] void invalid(Fault fault, const std::string& file, const FieldInfo& f,
                          ErrorFacts facts = {}) {
    facts.file = file;
    facts.field = f.name;
    throw EngineError(fault, std::move(facts));
}

// The text v has at the field's decimals, and whether that text is v itself.
std::string atDecimals(const FieldInfo& f, double v, bool& exact) {
    char buf[400];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, f.decimals);
    if (ec != std::errc()) {
        exact = true;  // too large: refused as such
        return {};
    }
    double kept = 0;
    std::from_chars(buf, end, kept, std::chars_format::fixed);
    exact = kept == v;
    return std::string(buf, end);
}

std::string encodeNumber(const FieldInfo& f, double v, const std::string& file) {
    if (!std::isfinite(v)) invalid(Fault::NumberNotFinite, file, f);
    bool exact = true;
    std::string text = atDecimals(f, v, exact);
    if (text.empty()) invalid(Fault::NumberTooLarge, file, f);
    // A value the field's decimals cannot hold is refused, not rounded without a word: 2.5 in a
    // field without decimals would be stored as 2 (or 3).
    if (!exact) {
        char buf[32];
        auto [shortest, ok] = std::to_chars(buf, buf + sizeof buf, v);
        invalid(Fault::NumberTooManyDecimals, file, f,
                {.limit = static_cast<std::uint64_t>(f.decimals),
                 .detail = ok == std::errc() ? std::string(buf, shortest) : text});
    }
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);  // no negative zero on disk
    if (text.size() > static_cast<std::size_t>(f.length))
        invalid(Fault::NumberTooWide, file, f,
                {.limit = static_cast<std::uint64_t>(f.length), .detail = text});
    return std::string(static_cast<std::size_t>(f.length) - text.size(), ' ') + text;
}

// The form dBASE writes in a field of 8 to 16 bytes, a word at a time: padding, then up to
// eight digits with at most one point among them, all in the last eight bytes. False for
// anything else (a sign, padding after the digits, more digits), which the general reading
// takes. The digits make one integer below 10^8 and the point a power of ten, both exact
// doubles, so the one division rounds as the general reading's does.
bool readRightAligned(std::string_view text, double& value) {
    const auto r = word_bytes::rightAlignedWord(text);
    if (!r || r->digits == 0 || (r->points & (r->points - 1)) != 0) return false;
    // Byte i of the word is text byte size - 8 + i: the last digit is the top byte.
    const std::uint64_t word = r->word, point = r->points;
    std::uint64_t d = word;
    unsigned decimals = 0;
    if (point != 0) {  // the digits before the point moved up over it
        const unsigned at = static_cast<unsigned>(std::countr_zero(point)) / 8;
        const std::uint64_t before = (std::uint64_t{1} << (8 * at)) - 1;
        d = ((word & before) << 8) | (word & ~((before << 8) | 0xFF));
        decimals = 7 - at;
    }
    value = static_cast<double>(word_bytes::eightDigits(d)) / kPowersOfTen[decimals];
    return true;
}

}  // namespace

bool holdsExactly(const FieldInfo& field, double value) {
    bool exact = true;
    if (std::isfinite(value)) atDecimals(field, value, exact);
    return exact;
}

StoredNumber parseStoredNumber(std::string_view text) {
    if (double v; readRightAligned(text, v)) return {StoredKind::Value, v};
    const std::string_view padded = withoutPadding(text);
    if (padded.empty()) return {};
    // Spaces may follow a number, not NUL bytes: a number and then NULs is what a program that
    // wrote a C string left, not a value (a field of NULs alone is empty, as others write it).
    if (std::string_view(padded.data() + padded.size(),
                         text.data() + text.size() - padded.data() - padded.size())
            .find('\0') != std::string_view::npos)
        return {StoredKind::Malformed};
    const char* p = padded.data();
    const char* const end = p + padded.size();
    if (*p == '+') ++p;
    const std::string_view number(p, static_cast<std::size_t>(end - p));
    // Only what dBASE writes: an optional minus, digits, at most one point, at least one digit.
    const bool negative = p != end && *p == '-';
    p += negative;
    std::uint64_t mantissa = 0;  // wraps beyond 19 digits, and is then not used
    const char* const wholeFrom = p;
    for (unsigned d; p != end && (d = static_cast<unsigned char>(*p) - unsigned{'0'}) < 10; ++p)
        mantissa = mantissa * 10 + d;
    const std::size_t whole = static_cast<std::size_t>(p - wholeFrom);
    std::size_t decimals = 0;
    if (p != end && *p == '.') {
        const char* const decimalsFrom = ++p;
        for (unsigned d; p != end && (d = static_cast<unsigned char>(*p) - unsigned{'0'}) < 10; ++p)
            mantissa = mantissa * 10 + d;
        decimals = static_cast<std::size_t>(p - decimalsFrom);
    }
    const std::size_t digits = whole + decimals;
    if (p != end || digits == 0) return {StoredKind::Malformed};
    // Both the digits and the power of ten are exact doubles, so one division rounds as the
    // decimal text would.
    if (digits <= 19 && mantissa <= kExactMantissa && decimals <= 22) {
        // (Zero told by the digits: the sum need not wait for the division to go on.)
        const double v = static_cast<double>(mantissa) / kPowersOfTen[decimals];
        return {StoredKind::Value, mantissa == 0 ? 0.0 : (negative ? -v : v)};
    }
    double v = 0;
    auto [stop, ec] =
        std::from_chars(number.data(), number.data() + number.size(), v, std::chars_format::fixed);
    if (ec != std::errc() || stop != number.data() + number.size()) return {StoredKind::Malformed};
    return {StoredKind::Value, v == 0 ? 0.0 : v};
}

StoredDate parseStoredDate(std::string_view text) {
    if (withoutPadding(text).empty() || text == "00000000") return {};
    if (auto d = parseYyyymmdd(text)) return {StoredKind::Value, *d};
    return {StoredKind::Malformed};
}

namespace {
// True for the shapes dBASE writes, which parseStoredNumber always reads as a value or blank:
// padding, an optional minus, up to 19 digits with at most one point among them, spaces. False
// leaves the verdict to parseStoredNumber.
bool plainNumber(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p != end && isPad(*p)) ++p;
    if (p == end) return true;
    p += *p == '-';
    std::size_t digits = 0;
    bool point = false;
    for (; p != end && !isPad(*p); ++p) {
        if (static_cast<unsigned char>(*p - '0') < 10)
            ++digits;
        else if (*p == '.' && !point)
            point = true;
        else
            return false;
    }
    while (p != end && *p == ' ') ++p;
    return p == end && digits > 0 && digits <= 19;
}
}  // namespace

bool isMalformed(const FieldInfo& field, std::span<const std::uint8_t> stored) {
    switch (field.type) {
        case 'D':
            return parseStoredDate(asText(stored)).kind == StoredKind::Malformed;
        case 'N':
        case 'F':
            return !plainNumber(asText(stored)) &&
                   parseStoredNumber(asText(stored)).kind == StoredKind::Malformed;
        default:
            return false;
    }
}

std::string storedText(std::span<const std::uint8_t> stored, CodePage page) {
    // Only spaces are taken off: NUL bytes are part of what makes such a value none (1.5 and
    // then NULs), and are shown, as every control byte is, as '?'.
    std::string_view text = asText(stored);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    std::string shown(text);
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20) c = '?';
    return decodeText({reinterpret_cast<const std::uint8_t*>(shown.data()), shown.size()}, page);
}

EngineError malformedValueError(const FieldInfo& field, std::span<const std::uint8_t> stored,
                                CodePage page, const FieldSite& site) {
    ErrorFacts facts{.file = site.file, .field = field.name, .detail = storedText(stored, page)};
    if (site.recno != 0) facts.record = site.recno;
    return EngineError(field.type == 'D' ? Fault::DateMalformed : Fault::NumberMalformed,
                       std::move(facts));
}

Value decodeField(const FieldInfo& field, std::span<const std::uint8_t> stored, CodePage page,
                  const FieldSite& site) {
    switch (field.type) {
        case 'C': {
            const std::string_view text = withoutPaddingAfter(asText(stored));
            return decodeText({stored.data(), text.size()}, page);
        }
        case 'D': {
            const StoredDate d = parseStoredDate(asText(stored));
            if (d.kind == StoredKind::Malformed)
                throw malformedValueError(field, stored, page, site);
            if (d.kind == StoredKind::Blank) return Empty{};
            return d.date;
        }
        case 'N':
        case 'F': {
            const StoredNumber n = parseStoredNumber(asText(stored));
            if (n.kind == StoredKind::Malformed)
                throw malformedValueError(field, stored, page, site);
            if (n.kind == StoredKind::Blank) return Empty{};
            return n.value;
        }
        case 'L':
            return decodeLogical(asText(stored));
        default: {
            auto text = withoutPadding(asText(stored));
            if (text.empty()) return Empty{};
            return std::string(text);
        }
    }
}

std::string encodeField(const FieldInfo& f, const Value& value, CodePage page,
                        const std::string& file) {
    const auto width = static_cast<std::size_t>(f.length);
    const bool empty = isEmpty(value);
    switch (f.type) {
        case 'C': {
            if (empty) return std::string(width, ' ');
            const auto* text = std::get_if<std::string>(&value);
            if (!text) invalid(Fault::WrongValueKind, file, f);
            std::string bytes = encodeText(*text, page, file);
            if (bytes.size() > width) invalid(Fault::TextTooLong, file, f, {.limit = width});
            bytes.resize(width, ' ');
            return bytes;
        }
        case 'D': {
            if (empty) return std::string(width, ' ');
            const auto* date = std::get_if<Date>(&value);
            if (!date) invalid(Fault::WrongValueKind, file, f);
            if (!isValid(*date)) invalid(Fault::DateInvalid, file, f);
            if (width != 8) invalid(Fault::DateFieldNotEightLong, file, f);
            return formatYyyymmdd(*date);
        }
        case 'N':
        case 'F': {
            if (empty) return std::string(width, ' ');
            const auto* number = std::get_if<double>(&value);
            if (!number) invalid(Fault::WrongValueKind, file, f);
            return encodeNumber(f, *number, file);
        }
        case 'L': {
            if (empty) return std::string(width, ' ');
            const auto* flag = std::get_if<bool>(&value);
            if (!flag) invalid(Fault::WrongValueKind, file, f);
            std::string bytes(width, ' ');
            if (!bytes.empty()) bytes[0] = *flag ? 'T' : 'F';
            return bytes;
        }
        default:
            invalid(Fault::FieldTypeNotWritable, file, f, {.detail = std::string(1, f.type)});
    }
}

}  // namespace tavrin::engine
