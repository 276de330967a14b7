// Writing a whole file so that no one ever sees it half-written: the bytes go to a temporary file
// beside it, are synced, and the temporary file is then renamed onto the name in one step. A
// crash leaves the file as it was (and perhaps a left-over temporary file, which the next write
// removes).
#pragma once

#include <functional>
#include <string>

#include "engine/fs/file.h"

namespace tavrin::engine {

// Calls fill with a new, empty file, syncs it and renames it onto path, replacing what is there.
// When fill or the disk fails, the temporary file is removed and path is left untouched.
void replaceFile(FileSystem& fs, const std::string& path, const std::function<void(File&)>& fill);

}  // namespace tavrin::engine
