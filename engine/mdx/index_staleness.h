// Whether a production index covers its table. Our writers put the record first and its keys
// after it, put right on opening a newest record whose keys a dead writer never wrote, and add
// the keys of the record before their own when they are missing: so an index of ours lacks the
// keys of the newest record at most. Anything more (an index older than the table, or rows
// another program added without it) means the index no longer covers the table; it has to be
// built again before it can show the rows in order. `tavrin-tool check` looks at every entry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/dbf/dbf_file.h"
#include "engine/mdx/mdx_index.h"

namespace tavrin::engine {

// How many of the newest records must have their keys in every tag.
inline constexpr std::uint32_t kRecordsCheckedForKeys = 3;

// What is wrong, as a Norwegian sentence; nullopt when the newest records have their keys. Holds
// the index lock (shared) for the moment and re-reads the table's count under it, so that another
// user's write in progress is waited for rather than taken for one that failed. Throws
// EngineError(Locked) when a writer keeps the lock, and the engine's read errors.
std::optional<std::string> staleIndexReason(DbfFile& dbf, MdxIndex& index);

inline constexpr char kStaleIndexInUseMessage[] =
    "Indeksen kan ikke bygges opp på nytt mens andre har tabellen åpen. Lukk programmet på de "
    "andre maskinene og åpne tabellen igjen, eller kjør «tavrin-tool reindex».";
inline constexpr char kStaleIndexReadOnlyMessage[] =
    "Åpne tabellen for skriving, eller kjør «tavrin-tool reindex», så bygges indeksen opp på nytt.";

}  // namespace tavrin::engine
