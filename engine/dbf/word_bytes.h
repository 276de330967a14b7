// The bytes of a stored field eight at a time: which bytes of a word are padding (a space or a
// NUL), digits or a given byte, each told by the top bit of that byte and exact for every byte
// (no carry crosses into the next); a field's text without its padding; the last word of a
// right-aligned number. Words are read lowest byte first, so byte i of a word is byte i of the
// text it was read from.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace tavrin::engine::word_bytes {

static_assert(std::endian::native == std::endian::little, "words are read lowest byte first");

inline constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
inline constexpr std::uint64_t kTop = 0x8080808080808080ull;
inline constexpr std::uint64_t kPadsToZero = 0xDFDFDFDFDFDFDFDFull;  // clears spaces and NULs

inline std::uint64_t load8(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}
constexpr std::uint64_t zeroBytes(std::uint64_t x) { return ~(((x & kLow7) + kLow7) | x) & kTop; }
constexpr std::uint64_t padBytes(std::uint64_t x) { return zeroBytes(x & kPadsToZero); }
constexpr std::uint64_t digitBytes(std::uint64_t x) {
    const std::uint64_t v = x ^ 0x3030303030303030ull;  // '0'..'9' to 0..9
    return ~(((v & kLow7) + 0x7676767676767676ull) | v) & kTop;
}
constexpr std::uint64_t bytesOf(std::uint64_t x, char c) {
    return zeroBytes(x ^ (0x0101010101010101ull * static_cast<unsigned char>(c)));
}
// Whether the bytes of a field of n bytes (at most 16) before its last eight are padding.
inline bool paddingBeforeLastWord(const char* field, std::size_t n) {
    if (n <= 8) return true;
    const std::uint64_t head =
        n >= 16 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * (n - 8))) - 1;
    return (load8(field) & kPadsToZero & head) == 0;
}
// Whether the bytes marked (top bits) are a run from byte 0 on: padding before a number.
constexpr bool leadingRun(std::uint64_t marked) {
    const std::uint64_t run = (marked >> 7) * 0xFF;
    return (run & (run + 1)) == 0;
}

inline bool isPad(char c) { return (static_cast<unsigned char>(c) & 0xDF) == 0; }

// The text without the padding after it, or before and after it: a field has it in runs of any
// length, found here eight bytes at a time, where a byte at a time costs a guess at every byte.
inline std::string_view withoutPaddingAfter(std::string_view s) {
    const char* const from = s.data();
    const char* to = from + s.size();
    for (; to - from >= 8; to -= 8)
        if (const std::uint64_t word = load8(to - 8) & kPadsToZero; word != 0) {
            to -= std::countl_zero(word) / 8;
            break;
        }
    while (to != from && isPad(to[-1])) --to;
    return {from, static_cast<std::size_t>(to - from)};
}
inline std::string_view withoutPadding(std::string_view s) {
    const char* from = s.data();
    const char* const to = from + s.size();
    for (; to - from >= 8; from += 8)
        if (const std::uint64_t word = load8(from) & kPadsToZero; word != 0) {
            from += std::countr_zero(word) / 8;
            break;
        }
    while (from != to && isPad(*from)) ++from;
    return withoutPaddingAfter({from, static_cast<std::size_t>(to - from)});
}

// The number the eight bytes of a word spell, byte 7 its last digit, when each byte is a digit or
// padding (which counts as a leading zero): pairs, then fours, then the eight, each step one
// multiply and add for all of them at once.
constexpr std::uint64_t eightDigits(std::uint64_t word) {
    std::uint64_t d = word & 0x0F0F0F0F0F0F0F0Full;  // digits to their values, padding to zero
    d = d * 10 + (d >> 8);                           // pairs
    return (((d & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
            (((d >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
           32;
}

// The last word of a field of 8 to 16 bytes that holds padding and then only digits and points,
// all in its last eight bytes (the form dBASE writes a number in), with which of its bytes are
// padding, digits and points; nullopt for any other field (a sign, padding after the digits,
// more than eight bytes of text).
struct RightAlignedWord {
    std::uint64_t word;
    std::uint64_t pads;
    std::uint64_t digits;
    std::uint64_t points;
};
inline std::optional<RightAlignedWord> rightAlignedWord(std::string_view field) {
    const std::size_t n = field.size();
    if (n < 8 || n > 16 || !paddingBeforeLastWord(field.data(), n)) return std::nullopt;
    const std::uint64_t word = load8(field.data() + n - 8);
    const RightAlignedWord r{word, padBytes(word), digitBytes(word), bytesOf(word, '.')};
    if ((r.pads | r.digits | r.points) != kTop || !leadingRun(r.pads)) return std::nullopt;
    return r;
}

}  // namespace tavrin::engine::word_bytes
