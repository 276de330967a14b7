#include "engine/dbf/codepage.h"

#include <array>

#include "engine/dbf/codepage_tables.h"
#include "engine/error.h"

namespace tavrin::engine {

namespace {

const std::array<char16_t, 128>& upperHalf(CodePage page) {
    switch (page) {
        case CodePage::Cp437:
            return codepage_tables::kCp437;
        case CodePage::Cp850:
            return codepage_tables::kCp850;
        case CodePage::Cp865:
            return codepage_tables::kCp865;
        case CodePage::Cp1252:
            break;
    }
    return codepage_tables::kCp1252;
}

char* writeUtf8(char* out, char32_t c) {
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// The code point at s[i], advancing i past it; kBad (and i unchanged) when the bytes are not UTF-8.
constexpr char32_t kBad = 0xFFFFFFFF;
char32_t nextCodePoint(std::string_view s, std::size_t& i) {
    auto b = static_cast<unsigned char>(s[i]);
    std::size_t extra = b < 0x80             ? 0
                        : (b & 0xE0) == 0xC0 ? 1
                        : (b & 0xF0) == 0xE0 ? 2
                        : (b & 0xF8) == 0xF0 ? 3
                                             : 4;
    if (extra == 4 || extra >= s.size() - i) return kBad;
    char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k <= extra; ++k) {
        auto cont = static_cast<unsigned char>(s[i + k]);
        if ((cont & 0xC0) != 0x80) return kBad;
        c = (c << 6) | (cont & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kBad;
    i += extra + 1;
    return c;
}

}  // namespace

CodePage codePageForLanguageDriver(std::uint8_t driver) {
    switch (driver) {
        case 0x01:  // FoxPro mark for 437
        case 0x1B:
            return CodePage::Cp437;
        case 0x02:  // FoxPro mark for 850
        case 0x37:
            return CodePage::Cp850;
        case 0x08:
        case 0x17:
        case 0x66:
            return CodePage::Cp865;  // 0x66: FoxPro mark for 865
        default:
            return CodePage::Cp1252;
    }
}

char* decodeTextInto(std::span<const std::uint8_t> bytes, CodePage page, char* out) {
    const auto& upper = upperHalf(page);
    for (std::uint8_t b : bytes) out = writeUtf8(out, b < 0x80 ? char32_t{b} : upper[b - 0x80]);
    return out;
}

std::string decodeText(std::span<const std::uint8_t> bytes, CodePage page) {
    std::string out(bytes.size() * kMostUtf8BytesPerByte, '\0');
    out.resize(static_cast<std::size_t>(decodeTextInto(bytes, page, out.data()) - out.data()));
    return out;
}

std::string encodeText(std::string_view utf8, CodePage page, const std::string& file) {
    const auto& upper = upperHalf(page);
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t start = i;
        char32_t c = nextCodePoint(utf8, i);
        if (c == kBad) throw EngineError(Fault::TextNotUtf8, {.file = file});
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        std::size_t k = 0;
        while (k < upper.size() && upper[k] != c) ++k;
        if (k == upper.size())
            throw EngineError(Fault::CharacterNotInCodePage,
                              {.file = file,
                               .value = static_cast<std::uint64_t>(page),
                               .detail = std::string(utf8.substr(start, i - start))});
        out += static_cast<char>(0x80 + k);
    }
    return out;
}

}  // namespace tavrin::engine
