// Whether a production index covers its table (durability rules D11 and D12): an index we wrote
// lacks the keys of the newest record at most; anything more (an index older than the table, or
// rows another program added without it) means it no longer covers the table and has to be built
// again before it can show the rows in order. A full check (checkTable) looks at every entry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/dbf/dbf_file.h"
#include "engine/error.h"
#include "engine/mdx/mdx_index.h"

namespace tavrin::engine {

// How many of the newest records must have their keys in every tag.
inline constexpr std::uint32_t kRecordsCheckedForKeys = 3;

// What is wrong (the index, the first record found without its keys and the table's count, for
// Fault::IndexStaleReadOnly or IndexStaleInUse); nullopt when the newest records have them. Looks
// first at what the table and the index read a moment ago; when a record seems to lack its keys,
// holds the index lock (shared) for the moment and re-reads the table's count and the index under
// it, so that another user's write in progress is waited for rather than taken for one that
// failed. Throws EngineError(Locked) when a writer keeps the lock, and the engine's read errors.
std::optional<ErrorFacts> staleIndexReason(DbfFile& dbf, MdxIndex& index);

}  // namespace tavrin::engine
