// A new feeding-log file: for.dbf with the seven columns the program binds to (DATO D, KARNR C4,
// FORMENGDE N10.2, FORTYPE C8, UT_ANTALL N8.0, UT_VEKT N10.2, NR N10.0) in Windows-1252, and its
// production index for.mdx with the tag DATO. The program itself never creates a log; the tools
// and the tests do.
#pragma once

#include <string>
#include <vector>

#include "engine/file.h"
#include "engine/table.h"

namespace tavrin::log {

std::vector<engine::FieldInfo> FeedLogColumns();

// Creates directory/for.dbf and directory/for.mdx and returns the table's path. Refuses (Io)
// when the table exists.
std::string CreateFeedLogFile(engine::FileSystem& fs, const std::string& directory);

}  // namespace tavrin::log
