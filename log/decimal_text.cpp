#include "log/decimal_text.h"

#include <algorithm>
#include <charconv>

namespace tavrin::log {

namespace {

constexpr int kMostDecimals = 15;         // what a numeric column can hold at all
constexpr std::size_t kBufferSize = 400;  // the longest fixed-point double with 15 decimals

// Appends buffer's text with the separator; a value that rounds to zero without a sign.
void appendWithSeparator(std::string& out, const char* begin, const char* end,
                         char separator = kDecimalComma) {
    const bool zero =
        std::all_of(begin, end, [](char c) { return c == '-' || c == '0' || c == '.'; });
    if (zero && begin != end && *begin == '-') ++begin;
    for (const char* c = begin; c != end; ++c) out += *c == '.' ? separator : *c;
}

}  // namespace

void appendStoredDecimal(std::string& out, double value, int decimals, char separator) {
    char buffer[kBufferSize];
    const int d = std::clamp(decimals, 0, kMostDecimals);
    auto fixed = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, d);
    double back = 0;
    const auto read = std::from_chars(buffer, fixed.ptr, back);
    if (fixed.ec != std::errc() || read.ec != std::errc() || back != value)
        fixed = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (fixed.ec == std::errc()) appendWithSeparator(out, buffer, fixed.ptr, separator);
}

QString storedDecimalText(double value, int decimals) {
    std::string text;
    appendStoredDecimal(text, value, decimals);
    return QString::fromStdString(text);
}

QString roundedDecimalText(double value, int decimals) {
    char buffer[kBufferSize];
    const auto fixed =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                      std::clamp(decimals, 0, kMostDecimals));
    std::string text;
    if (fixed.ec == std::errc()) appendWithSeparator(text, buffer, fixed.ptr);
    return QString::fromStdString(text);
}

}  // namespace tavrin::log
