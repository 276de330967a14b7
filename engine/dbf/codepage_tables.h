// The byte-to-Unicode tables of the single-byte code pages the engine reads and writes, upper
// half only (bytes 0x80-0xFF; the lower half is ASCII in all of them). Used by
// engine/dbf/codepage.cpp and nothing else.
#pragma once

#include <array>

namespace tavrin::engine::codepage_tables {

extern const std::array<char16_t, 128> kCp437;
extern const std::array<char16_t, 128> kCp737;
extern const std::array<char16_t, 128> kCp850;
extern const std::array<char16_t, 128> kCp852;
extern const std::array<char16_t, 128> kCp857;
extern const std::array<char16_t, 128> kCp860;
extern const std::array<char16_t, 128> kCp861;
extern const std::array<char16_t, 128> kCp863;
extern const std::array<char16_t, 128> kCp865;
extern const std::array<char16_t, 128> kCp866;
extern const std::array<char16_t, 128> kCp874;
extern const std::array<char16_t, 128> kCp1250;
extern const std::array<char16_t, 128> kCp1251;
extern const std::array<char16_t, 128> kCp1252;
extern const std::array<char16_t, 128> kCp1253;
extern const std::array<char16_t, 128> kCp1254;
extern const std::array<char16_t, 128> kCp1255;
extern const std::array<char16_t, 128> kCp1256;
extern const std::array<char16_t, 128> kCp1257;
extern const std::array<char16_t, 128> kMac10000;
extern const std::array<char16_t, 128> kMac10006;
extern const std::array<char16_t, 128> kMac10007;
extern const std::array<char16_t, 128> kMac10029;

}  // namespace tavrin::engine::codepage_tables
