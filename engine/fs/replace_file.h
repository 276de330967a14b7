// Writing a whole file so that no one ever sees it half-written: durability rule D3
// (docs/durability.md).
#pragma once

#include <functional>
#include <string>

#include "engine/fs/file.h"

namespace tavrin::engine {

// Calls fill with a new, empty file, syncs it and renames it onto path, replacing what is there,
// then syncs the folder so that a power cut cannot bring the old file back. The new file keeps
// the owner, group and mode of the one it replaces; a path that is a symbolic link is followed,
// and the file it leads to replaced, so the link stays.
// When fill, the disk or the rename fails, the temporary file is removed and path is left
// untouched.
void replaceFile(FileSystem& fs, const std::string& path, const std::function<void(File&)>& fill);

}  // namespace tavrin::engine
