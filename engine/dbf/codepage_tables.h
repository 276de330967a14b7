// The byte-to-Unicode tables of the supported code pages, upper half only (bytes 0x80-0xFF; the
// lower half is ASCII in all of them). Used by engine/codepage.cpp and nothing else.
#pragma once

#include <array>

namespace tavrin::engine::codepage_tables {

extern const std::array<char16_t, 128> kCp437;
extern const std::array<char16_t, 128> kCp850;
extern const std::array<char16_t, 128> kCp865;
extern const std::array<char16_t, 128> kCp1252;

}  // namespace tavrin::engine::codepage_tables
