// Writes a new production index (.mdx) for an existing table: the file header, the tag table
// and, per tag, a tag header followed by its nodes, built from the table's records (an empty
// root leaf for an empty table), laid out as dBASE IV lays them out (1024-byte blocks, 48 tag
// slots). Only expressions the engine can evaluate are accepted. REQUIRES: no one else writes
// the table meanwhile (it is being created).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/fs/file.h"
#include "engine/mdx/index_expression.h"

namespace tavrin::engine {

class DbfFile;

struct TagSpec {
    std::string name;        // up to 10 characters
    std::string expression;  // a field name, DTOS(field) or UPPER(field)
    // How the keys are written (empty dates of a DTOS tag, length bits of a numeric one); none:
    // eight spaces, and the field's length.
    std::optional<KeyStyle> style = std::nullopt;
};

// Creates <base>.mdx beside dbfPath (the extension in the table name's case) and returns its
// path. Fails (Io) when the file exists; InvalidValue for a tag we cannot evaluate. Blocks of
// two pages are what every dBASE file seen uses; one page gives small nodes for tests.
std::string createProductionIndex(FileSystem& fs, const std::string& dbfPath,
                                  const std::vector<TagSpec>& tags,
                                  std::uint32_t pagesPerBlock = 2);

// The bytes of such an index for dbf's records as they are now, named for the table tableStem,
// under the table's language driver, or under language for a table about to be given it.
std::vector<std::uint8_t> productionIndexImage(DbfFile& dbf, const std::string& tableStem,
                                               const std::vector<TagSpec>& tags,
                                               std::uint32_t pagesPerBlock,
                                               std::optional<std::uint8_t> language = std::nullopt);

}  // namespace tavrin::engine
