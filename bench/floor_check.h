// The floor of the check figure: the work `check` must do, done the plainest fast way over both
// files mapped read-only. Every record's deletion mark and every date and number read; the DATO
// tag's tree walked from its root, each block met once, its keys in order, each interior key the
// highest key below it, each entry's record there and keyed by its date, every record listed once;
// the free chain followed. No program code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tavrin::bench {

struct FloorCheck {
    std::uint32_t rows = 0;
    std::uint32_t deleted = 0;
    std::size_t faults = 0;
};

// Throws std::runtime_error when the files are not a feeding log with one date tag.
FloorCheck floorCheck(const std::string& directory);

}  // namespace tavrin::bench
