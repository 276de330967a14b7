// The feeding log's file as the tools find it: where for.dbf lies in a directory, whatever the
// case of its name. Its name and its columns are the log layer's (log/feed_log.h,
// log/feed_log_file.h).
#pragma once

#include <string>
#include <vector>

#include "engine/fs/file.h"
#include "engine/table.h"

namespace tavrin::tools {

// The path of the feeding log in dir, whatever the case of its name; NotFound when missing.
std::string findFeedingLog(engine::FileSystem& fs, const std::string& dir);

}  // namespace tavrin::tools
