// Little-endian integers in a byte buffer, as every dBASE table and index stores them. The one
// way the engine (and its tests) read and write them; the caller checks that the bytes are there.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace tavrin::engine {

// One load where the machine is little-endian itself (x86, on Linux and Windows): a walk reads a
// record number from every index entry it passes.
inline std::uint16_t get16(std::span<const std::uint8_t> b, std::size_t at) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint16_t v;
        std::memcpy(&v, &b[at], sizeof v);
        return v;
    } else {
        return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
    }
}

inline std::uint32_t get32(std::span<const std::uint8_t> b, std::size_t at) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint32_t v;
        std::memcpy(&v, &b[at], sizeof v);
        return v;
    } else {
        return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
               (static_cast<std::uint32_t>(b[at + 2]) << 16) |
               (static_cast<std::uint32_t>(b[at + 3]) << 24);
    }
}

inline void put16(std::span<std::uint8_t> b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

inline void put32(std::span<std::uint8_t> b, std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace tavrin::engine
