// Rebuilding a table's production index from the table: every tag again with its name, its
// expression, the way its keys are written and the file's block size, built from the records
// as they are, and written by durability rules D3 and D12.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/dbf/dbf_file.h"
#include "engine/error.h"
#include "engine/fs/file.h"
#include "engine/mdx/mdx_create.h"
#include "engine/mdx/mdx_file.h"

namespace tavrin::engine {

struct RebuildReport {
    std::uint32_t rows = 0;
    std::vector<std::string> tags;
    bool madeNew = false;  // the old index was missing or unreadable: made from given tags
};

// Replaces the index at mdxPath by one built from dbf's records, under the table's append and
// gate bytes and the index lock; a table that names no production index (a spreadsheet saved it)
// is given back its flag, and the index's language where it has none. Throws Unsupported for a
// tag it cannot build again (rebuildRefusal, an expression it cannot evaluate), Corrupt when not
// even the tag definitions can be read. Throws Fault::IndexNotReplaced, with the old index whole,
// where the system refuses to replace a file another program has open (Windows). REQUIRES: the
// caller holds the table's open byte exclusively (dbf::kOpenLock) and has closed its own handles of
// the index.
RebuildReport rebuildProductionIndex(FileSystem& fs, DbfFile& dbf, const std::string& mdxPath);

// Why tag cannot be built again (a FOR condition, a unique or descending tag, character keys in
// the order of a language driver we do not know, whose every byte and counter we would rather
// leave as its writer made them than put in an order of our own); none when it can.
std::optional<EngineError> rebuildRefusal(const MdxTag& tag, const std::string& mdxPath);

// Writes a new index at mdxPath with tags, built from dbf's records, by durability rule D3, for
// a table whose index is missing or cannot be read at all (empty, cut short). REQUIRES: as above.
RebuildReport makeNewProductionIndex(FileSystem& fs, DbfFile& dbf, const std::string& mdxPath,
                                     const std::vector<TagSpec>& tags);

}  // namespace tavrin::engine
