#include "engine/mdx/index_key.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tavrin::engine {

namespace {

int compareBytes(std::string_view a, std::string_view b) {
    int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    if (c != 0) return c < 0 ? -1 : 1;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

constexpr int kZeroExponent = 0x34;  // byte 0 of a number from 0.1 to 0.9, and of 0

// -1 negative, 0 zero, 1 positive: the first criterion of the numeric order.
int numericClass(std::string_view key) {
    for (std::size_t i = 2; i < key.size(); ++i)
        if (key[i] != 0) return (static_cast<unsigned char>(key[1]) & 0x80) ? -1 : 1;
    return 0;
}

}  // namespace

int compareKeys(KeyType type, std::string_view a, std::string_view b, NumericZero zero) {
    if (a == b) return 0;  // the same bytes are the same key of any type (runs of equal dates)
    switch (type) {
        case KeyType::Date: {
            double x = dateKeyValue(a), y = dateKeyValue(b);
            if (std::isnan(x)) x = -INFINITY;
            if (std::isnan(y)) y = -INFINITY;
            return x < y ? -1 : x > y ? 1 : 0;
        }
        case KeyType::Numeric: {
            int ca = numericClass(a), cb = numericClass(b);
            if (zero == NumericZero::AmongExponents && ca >= 0 && cb >= 0 && ca != cb) {
                // 0 and a positive value: 0 as byte 0 = 0x34 with no digits, so after every
                // smaller byte 0 and before every digit of its own.
                const int byteA = ca == 0 ? kZeroExponent : static_cast<unsigned char>(a[0]);
                const int byteB = cb == 0 ? kZeroExponent : static_cast<unsigned char>(b[0]);
                if (byteA != byteB) return byteA < byteB ? -1 : 1;
                return ca < cb ? -1 : 1;
            }
            if (ca != cb) return ca < cb ? -1 : 1;
            if (ca == 0) return 0;
            int c = compareBytes(a.substr(0, 1), b.substr(0, 1));
            if (c == 0) c = compareBytes(a.substr(2), b.substr(2));
            return ca < 0 ? -c : c;
        }
        case KeyType::Character:
            break;
    }
    return compareBytes(a, b);
}

std::string dateKey(std::optional<Date> date) {
    double v = date ? static_cast<double>(toJulianDay(*date)) : 0.0;
    auto bits = std::bit_cast<std::uint64_t>(v);
    std::string key(kDateKeyLength, '\0');
    for (int i = 0; i < 8; ++i) key[i] = static_cast<char>(bits >> (8 * i));
    return key;
}

std::optional<std::string> numericKey(std::string_view text, int lengthBits) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::string whole, fraction;
    bool point = false;
    for (char c : text) {
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            (point ? fraction : whole) += c;
        } else {
            return std::nullopt;
        }
    }
    std::size_t lead = whole.find_first_not_of('0');
    whole = lead == std::string::npos ? "" : whole.substr(lead);
    int exponent;
    std::string digits;
    if (!whole.empty()) {
        exponent = static_cast<int>(whole.size());
        digits = whole + fraction;
    } else {
        std::size_t z = fraction.find_first_not_of('0');
        if (z == std::string::npos) {
            std::string zero(kNumericKeyLength, '\0');
            zero[0] = kZeroExponent;
            zero[1] = 0x01;
            return zero;
        }
        exponent = -static_cast<int>(z);
        digits = fraction.substr(z);
    }
    if (exponent > 0x7F - kZeroExponent || exponent < -kZeroExponent) return std::nullopt;
    std::string key(kNumericKeyLength, '\0');
    key[0] = static_cast<char>(kZeroExponent + exponent);
    key[1] = static_cast<char>((negative ? 0x80 : 0) | ((lengthBits & 0x1F) << 2) | 0x01);
    for (std::size_t i = 0; i < digits.size() && i < 20; ++i) {
        int d = digits[i] - '0';
        key[2 + i / 2] = static_cast<char>(key[2 + i / 2] | (i % 2 == 0 ? d << 4 : d));
    }
    return key;
}

std::string numericKeyOf(double value, int lengthBits) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (ec != std::errc()) return *numericKey("0", lengthBits);
    auto key = numericKey(std::string_view(buf, end - buf), lengthBits);
    return key ? *key : *numericKey("0", lengthBits);
}

int numericKeyLengthBits(std::string_view key) {
    return (static_cast<unsigned char>(key[1]) >> 2) & 0x1F;
}

double numericKeyValue(std::string_view key) {
    int cls = numericClass(key);
    if (cls == 0) return 0.0;
    int exponent = static_cast<unsigned char>(key[0]) - kZeroExponent;
    std::string digits;
    for (std::size_t i = 0; i < 20 && 2 + i / 2 < key.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(key[2 + i / 2]);
        digits += static_cast<char>('0' + (i % 2 == 0 ? b >> 4 : b & 0x0F));
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    // "0.<digits>e<exponent>" read by the library, which rounds correctly.
    std::string text = "0." + digits + "e" + std::to_string(exponent);
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return cls * value;
}

std::string numericKeyAt(std::string_view key, int decimals) {
    if (key.size() < static_cast<std::size_t>(kNumericKeyLength) || decimals < 0)
        return std::string(key);
    const int cls = numericClass(key);
    std::string zero(kNumericKeyLength, '\0');
    zero[0] = kZeroExponent;
    zero[1] = 0x01;
    if (cls == 0) return zero;
    int exponent = static_cast<unsigned char>(key[0]) - kZeroExponent;
    int digits[21] = {};
    for (int i = 0; i < 20; ++i) {
        const auto b = static_cast<unsigned char>(key[2 + i / 2]);
        digits[i + 1] = i % 2 == 0 ? b >> 4 : b & 0x0F;
    }
    // digits[1..20] are 0.d1d2... times ten to the exponent; digits[0] takes a carry.
    const int kept = exponent + decimals;  // digits before the one rounded away
    if (kept < 0) return zero;
    if (kept < 20) {
        bool up = digits[kept + 1] >= 5;
        for (int i = kept + 1; i <= 20; ++i) digits[i] = 0;
        for (int i = kept; up && i >= 0; --i) {
            up = ++digits[i] == 10;
            if (up) digits[i] = 0;
        }
    }
    int first = 0;
    while (first <= 20 && digits[first] == 0) ++first;
    if (first > 20) return zero;
    exponent += 1 - first;  // a carry into digits[0] raised it by one
    if (exponent > 0x7F - kZeroExponent || exponent < -kZeroExponent) return std::string(key);
    std::string rounded(kNumericKeyLength, '\0');
    rounded[0] = static_cast<char>(kZeroExponent + exponent);
    rounded[1] = static_cast<char>((cls < 0 ? 0x80 : 0) | 0x01);
    for (int i = 0; first + i <= 20 && i < 20; ++i)
        rounded[2 + i / 2] = static_cast<char>(
            rounded[2 + i / 2] | (i % 2 == 0 ? digits[first + i] << 4 : digits[first + i]));
    return rounded;
}

std::string characterKey(std::string_view bytes, int keyLength) {
    std::string key(bytes.substr(0, static_cast<std::size_t>(keyLength)));
    key.resize(static_cast<std::size_t>(keyLength), ' ');
    return key;
}

}  // namespace tavrin::engine
