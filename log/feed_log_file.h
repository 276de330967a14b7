// A new feeding-log file: for.dbf with the log's columns (log/feed_log_columns.h) in
// Windows-1252, and its production index for.mdx with the tag DATO. The program itself never
// creates a log; the tools and the tests do.
#pragma once

#include <functional>
#include <string>

#include "engine/fs/file.h"
#include "engine/maintenance.h"
#include "log/feed_log_columns.h"

namespace tavrin::log {

inline constexpr char kIndexFileName[] = "for.mdx";

// Creates directory (when missing), directory/for.dbf and directory/for.mdx and returns the
// table's path. `fill`, when given, adds rows to the new table before its index is built from
// them. Refuses (Io) when a table or an index of that name exists, in any case of the name; a
// failure after that leaves neither file behind.
std::string createFeedLogFile(engine::FileSystem& fs, const std::string& directory,
                              const std::function<void(engine::NewRows&)>& fill = {});

}  // namespace tavrin::log
