// Shared verbs for the table and index tests: fixture files copied into an in-memory file
// system, a fresh feeding-log table with its production index, and walks of a tag.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/dbf/dbf_file.h"
#include "engine/fs/memory_file_system.h"
#include "engine/mdx/mdx_create.h"
#include "engine/table.h"

namespace tavrin::engine::testing {

inline std::vector<std::uint8_t> readFixture(const std::string& name) {
    std::ifstream in(std::string(TAVRIN_FIXTURES) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<FieldInfo> feedingLogFields() {
    return {{"DATO", 'D', 8, 0, 0},    {"KARNR", 'C', 4, 0, 0},     {"FORMENGDE", 'N', 10, 2, 0},
            {"FORTYPE", 'C', 8, 0, 0}, {"UT_ANTALL", 'N', 8, 0, 0}, {"UT_VEKT", 'N', 10, 2, 0},
            {"NR", 'N', 10, 2, 0}};
}

// An empty feeding log d/for.dbf with for.mdx holding the given tags.
inline void createFeedingLog(FileSystem& fs, const std::string& dbf,
                             std::vector<TagSpec> tags = {{"DATO", "DATO"}},
                             std::uint32_t pagesPerBlock = 2) {
    DbfCreateOptions options;
    options.productionIndex = true;
    options.taggedFields = {"DATO"};
    DbfFile::create(fs, dbf, feedingLogFields(), options);
    createProductionIndex(fs, dbf, tags, pagesPerBlock);
}

// (record number) in tag order, walking forward from first() or backward from last().
inline std::vector<std::uint32_t> walk(TagCursor& c, bool backward = false) {
    std::vector<std::uint32_t> out;
    for (bool ok = backward ? c.last() : c.first(); ok; ok = backward ? c.prior() : c.next())
        out.push_back(c.recno());
    return out;
}

}  // namespace tavrin::engine::testing
