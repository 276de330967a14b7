// Rebuilding a table's production index from the table: every tag again with its name, its
// expression, the way its keys are written and the file's block size, built from the records
// as they are. The new index is written beside the old one and put in its place by one rename,
// so that a crash leaves either the old index or the new one. The index is derived data: nothing
// the user wrote is lost by rebuilding it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/dbf/dbf_file.h"
#include "engine/fs/file.h"

namespace tavrin::engine {

struct RebuildReport {
    std::uint32_t rows = 0;
    std::vector<std::string> tags;
};

// Replaces the index at mdxPath by one built from dbf's records, under the table's append and
// gate bytes and the index lock. Throws Unsupported for a tag it cannot build again (a FOR
// condition, a unique or descending tag, an expression it cannot evaluate), Corrupt when not even
// the tag definitions can be read. REQUIRES: the caller holds the table's open lock exclusively
// (engine/table_open_lock.h) and has closed its own handles of the index.
RebuildReport rebuildProductionIndex(FileSystem& fs, DbfFile& dbf, const std::string& mdxPath);

}  // namespace tavrin::engine
