// The bytes of a stored field eight at a time: which bytes of a word are padding (a space or a
// NUL), digits or a given byte, each told by the top bit of that byte and exact for every byte
// (no carry crosses into the next). Words are read lowest byte first, so byte i of a word is
// byte i of the text it was read from.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

}  // namespace tavrin::engine::word_bytes
