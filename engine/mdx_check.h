// A full check of a table and its production index, for `tavrin-tool check` and the tests: the
// header and every record readable; every tag holding exactly one entry per record (deleted ones
// included) with the record's key; keys in order; interior keys equal to the highest key below
// them; no page used twice; the free chain sound. It only reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/file.h"

namespace tavrin::engine {

struct CheckReport {
    std::uint32_t rows = 0;
    std::uint32_t deleted = 0;
    std::size_t tags = 0;
    std::vector<std::string> faults;  // one sentence each; empty when all is well
};

CheckReport checkTable(FileSystem& fs, const std::string& dbfPath);

}  // namespace tavrin::engine
