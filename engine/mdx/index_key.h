// Index keys as the .mdx file holds them, and their order: character keys (code-page bytes,
// space padded), numeric keys (dBASE's 12-byte decimal floating point) and date keys (the Julian
// Day Number as a little-endian double, 0.0 for a blank date). Keys are byte strings.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/date.h"

namespace tavrin::engine {

enum class KeyType : char { Character = 'C', Numeric = 'N', Date = 'D' };

inline constexpr int kNumericKeyLength = 12;
inline constexpr int kDateKeyLength = 8;
inline constexpr int kMaxCharacterKeyLength = 100;

// Where a numeric key of 0 sorts among the values between 0 and 0.1, whose byte 0 lies below
// the 0x34 of 0: dBASE puts 0 below every positive value (Lowest); TDbf compares byte 0 first,
// 0 counting as 0x34 with no digits, so that 0.05 sorts before 0 and 0.5 after it
// (AmongExponents). See docs/number-keys.md.
enum class NumericZero : std::uint8_t { Lowest, AmongExponents };

// <0, 0, >0 as a sorts before, with or after b (ascending order; the caller reverses descending
// tags). Both keys have the tag's key length.
int compareKeys(KeyType type, std::string_view a, std::string_view b,
                NumericZero zero = NumericZero::Lowest);

// Date keys. A blank date is 0.0.
std::string dateKey(std::optional<Date> date);
// The stored double (the bytes a shorter key lacks are 0); inline, as a leaf's check reads every
// key with it.
inline double dateKeyValue(std::string_view key) {
    std::uint64_t bits = 0;
    if (key.size() >= 8) {  // the whole key: one load where the machine is little-endian
        for (int i = 0; i < 8; ++i)
            bits |= static_cast<std::uint64_t>(static_cast<unsigned char>(key[i])) << (8 * i);
        return std::bit_cast<double>(bits);
    }
    for (int i = 0; i < static_cast<int>(key.size()); ++i)
        bits |= static_cast<std::uint64_t>(static_cast<unsigned char>(key[i])) << (8 * i);
    return std::bit_cast<double>(bits);
}

// Numeric keys from the decimal text of a DBF field ("  -12.50", blank = 0). lengthBits is the
// 5-bit length that writers put into byte 1; it does not take part in the order. nullopt when the
// text is not a number.
std::optional<std::string> numericKey(std::string_view text, int lengthBits);
std::string numericKeyOf(double value, int lengthBits);
int numericKeyLengthBits(std::string_view key);
double numericKeyValue(std::string_view key);  // for display and checks; may round
// The key of the value key holds, rounded half away from zero to decimals places after the
// point, with length bits 0: the value a field of those decimals would hold. Other engines make
// keys through a binary double (10.03 as 10.0299999999999999), which equal their record's value
// only so. A key shorter than a numeric key is given back as it is.
std::string numericKeyAt(std::string_view key, int decimals);

// Character keys: the bytes space-padded (or cut) to the key length.
std::string characterKey(std::string_view bytes, int keyLength);

}  // namespace tavrin::engine
