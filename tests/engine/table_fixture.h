// Shared verbs for the table and index tests: a fresh feeding-log table with its production
// index, and walks of a tag.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/dbf/dbf_file.h"
#include "engine/fs/memory_file_system.h"
#include "engine/mdx/mdx_create.h"
#include "engine/table.h"
#include "support/feed_log_columns.h"

namespace tavrin::engine::testing {

// An empty feeding log d/for.dbf with for.mdx holding the given tags.
inline void createFeedingLog(FileSystem& fs, const std::string& dbf,
                             std::vector<TagSpec> tags = {{"DATO", "DATO"}},
                             std::uint32_t pagesPerBlock = 2) {
    DbfCreateOptions options;
    options.productionIndex = true;
    options.taggedFields = {"DATO"};
    DbfFile::create(fs, dbf, support::feedLogColumns(), options);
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
