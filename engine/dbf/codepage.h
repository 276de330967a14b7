// Text conversion between the program (UTF-8) and a table's single-byte code page, chosen by the
// header's language-driver byte. Decoding never fails: every byte has a character. Encoding fails
// with an InvalidValue error, and produces nothing, when a character has no byte in the code page.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tavrin::engine {

enum class CodePage { Cp437 = 437, Cp850 = 850, Cp865 = 865, Cp1252 = 1252 };

// The code page a language-driver byte names; Windows-1252 for 0 and for bytes we do not know.
CodePage codePageForLanguageDriver(std::uint8_t driver);

std::string decodeText(std::span<const std::uint8_t> bytes, CodePage page);
// The same written at out, where there is room for kMostUtf8BytesPerByte bytes for each byte
// (every character of a code page is below U+10000); returns the end of what was written.
inline constexpr std::size_t kMostUtf8BytesPerByte = 3;
char* decodeTextInto(std::span<const std::uint8_t> bytes, CodePage page, char* out);

// Throws EngineError(InvalidValue, file, ...) for invalid UTF-8 or a character the code page
// cannot hold; `file` only names the table in that error.
std::string encodeText(std::string_view utf8, CodePage page, const std::string& file);

}  // namespace tavrin::engine
