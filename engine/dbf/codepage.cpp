#include "engine/dbf/codepage.h"

#include <array>
#include <utility>
#include <vector>

#include "engine/dbf/codepage_tables.h"
#include "engine/error.h"

namespace tavrin::engine {

namespace {

const std::array<char16_t, 128>& upperHalf(CodePage page) {
    using namespace codepage_tables;
    switch (page) {
        case CodePage::Cp437:
            return kCp437;
        case CodePage::Cp737:
            return kCp737;
        case CodePage::Cp850:
            return kCp850;
        case CodePage::Cp852:
            return kCp852;
        case CodePage::Cp857:
            return kCp857;
        case CodePage::Cp860:
            return kCp860;
        case CodePage::Cp861:
            return kCp861;
        case CodePage::Cp863:
            return kCp863;
        case CodePage::Cp865:
            return kCp865;
        case CodePage::Cp866:
            return kCp866;
        case CodePage::Cp874:
            return kCp874;
        case CodePage::Cp1250:
            return kCp1250;
        case CodePage::Cp1251:
            return kCp1251;
        case CodePage::Cp1253:
            return kCp1253;
        case CodePage::Cp1254:
            return kCp1254;
        case CodePage::Cp1255:
            return kCp1255;
        case CodePage::Cp1256:
            return kCp1256;
        case CodePage::Cp1257:
            return kCp1257;
        case CodePage::Mac10000:
            return kMac10000;
        case CodePage::Mac10006:
            return kMac10006;
        case CodePage::Mac10007:
            return kMac10007;
        case CodePage::Mac10029:
            return kMac10029;
        default:  // Windows-1252, and the pages read as it
            return kCp1252;
    }
}

// The simple capital of a letter of the scripts the code pages hold (Latin, Greek, Cyrillic), or
// c itself. Letters whose capital is a letter of ASCII or of another script (dotless ı, ſ, µ)
// keep their form, as a key does.
char32_t simpleCapital(char32_t c) {
    if (c >= U'a' && c <= U'z') return c - 0x20;
    if (c < 0xE0) return c;
    if (c <= 0xFE) return c == 0xF7 ? c : c - 0x20;  // à to þ, not ÷
    if (c == 0xFF) return 0x178;                     // ÿ
    if (c >= 0x100 && c <= 0x17F) {                  // Latin Extended-A: pairs
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return c % 2 == 0 ? c - 1 : c;
        if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        return c % 2 == 1 ? c - 1 : c;
    }
    if (c == 0x192) return 0x191;                   // ƒ
    if (c >= 0x3B1 && c <= 0x3CB)                   // Greek α to ϋ
        return c == 0x3C2 ? 0x3A3 : c - 0x20;       // final ς as Σ
    if (c == 0x3AC) return 0x386;                   // ά
    if (c >= 0x3AD && c <= 0x3AF) return c - 0x25;  // έ ή ί
    if (c == 0x3CC) return 0x38C;                   // ό
    if (c == 0x3CD || c == 0x3CE) return c - 0x3F;  // ύ ώ
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;  // Cyrillic а to я
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;  // ѐ to џ
    if (c == 0x491) return 0x490;                   // ґ
    return c;
}

// The byte of the character c in the code page's upper half, or -1.
int byteOf(const std::array<char16_t, 128>& upper, char32_t c) {
    for (std::size_t k = 0; k < upper.size(); ++k)
        if (upper[k] == c) return static_cast<int>(0x80 + k);
    return -1;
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

std::optional<CodePage> languageDriverCodePage(std::uint8_t driver) {
    // The BDE's dBASE drivers (DB437US0 is 0x1B, DBWINUS0 0x57) and the FoxPro marks, as the
    // public lists of language driver bytes give them.
    switch (driver) {
        case 0x01:
        case 0x09:
        case 0x0B:
        case 0x0D:
        case 0x0F:
        case 0x11:
        case 0x15:
        case 0x18:
        case 0x19:
        case 0x1B:
            return CodePage::Cp437;
        case 0x02:
        case 0x0A:
        case 0x0E:
        case 0x10:
        case 0x12:
        case 0x14:
        case 0x16:
        case 0x1A:
        case 0x1D:
        case 0x25:
        case 0x37:
            return CodePage::Cp850;
        case 0x03:
        case 0x57:
        case 0x58:
        case 0x59:
            return CodePage::Cp1252;
        case 0x04:
            return CodePage::Mac10000;
        case 0x08:
        case 0x17:
        case 0x66:
            return CodePage::Cp865;
        case 0x13:
        case 0x7B:
            return CodePage::Cp932;
        case 0x1C:
        case 0x6C:
            return CodePage::Cp863;
        case 0x1F:
        case 0x22:
        case 0x23:
        case 0x40:
        case 0x64:
        case 0x87:
            return CodePage::Cp852;
        case 0x24:
            return CodePage::Cp860;
        case 0x26:
        case 0x65:
            return CodePage::Cp866;
        case 0x4D:
        case 0x7A:
            return CodePage::Cp936;
        case 0x4E:
        case 0x79:
            return CodePage::Cp949;
        case 0x4F:
        case 0x78:
            return CodePage::Cp950;
        case 0x50:
        case 0x7C:
            return CodePage::Cp874;
        case 0x67:
            return CodePage::Cp861;
        case 0x68:
            return CodePage::Cp895;
        case 0x69:
            return CodePage::Cp620;
        case 0x6A:
        case 0x86:
            return CodePage::Cp737;
        case 0x6B:
        case 0x88:
            return CodePage::Cp857;
        case 0x7D:
            return CodePage::Cp1255;
        case 0x7E:
            return CodePage::Cp1256;
        case 0x96:
            return CodePage::Mac10007;
        case 0x97:
            return CodePage::Mac10029;
        case 0x98:
            return CodePage::Mac10006;
        case 0xC8:
            return CodePage::Cp1250;
        case 0xC9:
            return CodePage::Cp1251;
        case 0xCA:
            return CodePage::Cp1254;
        case 0xCB:
            return CodePage::Cp1253;
        case 0xCC:
            return CodePage::Cp1257;
        default:
            return std::nullopt;
    }
}

bool canConvert(CodePage page) {
    switch (page) {
        case CodePage::Cp620:
        case CodePage::Cp895:
        case CodePage::Cp932:
        case CodePage::Cp936:
        case CodePage::Cp949:
        case CodePage::Cp950:
            return false;
        default:
            return true;
    }
}

CodePage codePageForLanguageDriver(std::uint8_t driver) {
    const auto page = languageDriverCodePage(driver);
    return page && canConvert(*page) ? *page : CodePage::Cp1252;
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

namespace {

// Per code page, the byte of each upper-half byte's capital (itself when it has none there).
struct CapitalBytes {
    std::array<std::uint8_t, 128> upper{};
    explicit CapitalBytes(CodePage page) {
        const auto& half = upperHalf(page);
        for (std::size_t k = 0; k < half.size(); ++k) {
            const int capital = byteOf(half, simpleCapital(half[k]));
            upper[k] = static_cast<std::uint8_t>(capital >= 0 ? capital : 0x80 + k);
        }
    }
};

const CapitalBytes& capitalBytes(CodePage page) {
    // One table for each code page with an upper half of its own, made once; the others are read
    // as Windows-1252.
    static const std::vector<std::pair<CodePage, CapitalBytes>> tables = [] {
        std::vector<std::pair<CodePage, CapitalBytes>> made;
        for (CodePage p :
             {CodePage::Cp437,    CodePage::Cp737,    CodePage::Cp850,   CodePage::Cp852,
              CodePage::Cp857,    CodePage::Cp860,    CodePage::Cp861,   CodePage::Cp863,
              CodePage::Cp865,    CodePage::Cp866,    CodePage::Cp874,   CodePage::Cp1250,
              CodePage::Cp1251,   CodePage::Cp1252,   CodePage::Cp1253,  CodePage::Cp1254,
              CodePage::Cp1255,   CodePage::Cp1256,   CodePage::Cp1257,  CodePage::Mac10000,
              CodePage::Mac10006, CodePage::Mac10007, CodePage::Mac10029})
            made.emplace_back(p, CapitalBytes(p));
        return made;
    }();
    for (const auto& [p, bytes] : tables)
        if (p == page) return bytes;
    return capitalBytes(CodePage::Cp1252);
}

}  // namespace

std::string upperInCodePage(std::string_view bytes, CodePage page) {
    const auto& capitals = capitalBytes(page).upper;
    std::string out(bytes);
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 'a' && b <= 'z')
            c = static_cast<char>(b - 0x20);
        else if (b >= 0x80)
            c = static_cast<char>(capitals[b - 0x80]);
    }
    return out;
}

char32_t capitalInCodePage(char32_t c, CodePage page) {
    const char32_t capital = simpleCapital(c);
    if (capital == c || capital < 0x80) return capital;
    return byteOf(upperHalf(page), capital) >= 0 ? capital : c;
}

}  // namespace tavrin::engine
