// Text conversion between the program (UTF-8) and a table's single-byte code page, chosen by the
// header's language-driver byte. Decoding never fails: every byte has a character. Encoding fails
// with an InvalidValue error, and produces nothing, when a character has no byte in the code page.
// Letter case follows the code page too: UPPER() in a key and the feed type rule give a letter
// its capital where the code page holds it (ø as Ø, D8 in Windows-1252).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tavrin::engine {

// Every code page a dBASE language driver names, by its number.
enum class CodePage : std::uint16_t {
    Cp437 = 437,
    Cp620 = 620,  // Mazovia (Polish)
    Cp737 = 737,
    Cp850 = 850,
    Cp852 = 852,
    Cp857 = 857,
    Cp860 = 860,
    Cp861 = 861,
    Cp863 = 863,
    Cp865 = 865,
    Cp866 = 866,
    Cp874 = 874,
    Cp895 = 895,  // Kamenický (Czech)
    Cp932 = 932,  // the four of two bytes a character: Japanese, Chinese, Korean, Chinese
    Cp936 = 936,
    Cp949 = 949,
    Cp950 = 950,
    Cp1250 = 1250,
    Cp1251 = 1251,
    Cp1252 = 1252,
    Cp1253 = 1253,
    Cp1254 = 1254,
    Cp1255 = 1255,
    Cp1256 = 1256,
    Cp1257 = 1257,
    Mac10000 = 10000,
    Mac10006 = 10006,
    Mac10007 = 10007,
    Mac10029 = 10029,
};

// The code page a language-driver byte names (the dBASE and BDE drivers and the FoxPro marks);
// nullopt for 0, which names none, and for a byte no driver has.
std::optional<CodePage> languageDriverCodePage(std::uint8_t driver);
// Whether this program holds the code page's characters: every one of one byte a character but
// Mazovia and Kamenický.
bool canConvert(CodePage page);
// The code page a table's text is read and written in: its driver's, or Windows-1252 for 0, for
// a byte no driver has and for a code page this program cannot convert (whose tables it then
// only reads: engine/dbf/dbf_file.cpp).
CodePage codePageForLanguageDriver(std::uint8_t driver);

std::string decodeText(std::span<const std::uint8_t> bytes, CodePage page);
// The same written at out, where there is room for kMostUtf8BytesPerByte bytes for each byte
// (every character of a code page is below U+10000); returns the end of what was written.
inline constexpr std::size_t kMostUtf8BytesPerByte = 3;
char* decodeTextInto(std::span<const std::uint8_t> bytes, CodePage page, char* out);

// Throws EngineError(InvalidValue, file, ...) for invalid UTF-8 or a character the code page
// cannot hold; `file` only names the table in that error.
std::string encodeText(std::string_view utf8, CodePage page, const std::string& file);

// The bytes with every letter given its capital where the code page holds one: a to z, and the
// national letters (ø as Ø, æ as Æ, å as Å). Other bytes stay.
std::string upperInCodePage(std::string_view bytes, CodePage page);
// The capital of the character c when the code page holds it, else c: the same rule for text.
char32_t capitalInCodePage(char32_t c, CodePage page);

}  // namespace tavrin::engine
