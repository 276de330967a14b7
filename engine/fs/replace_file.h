// Writing a whole file so that no one ever sees it half-written: durability rule D3
// (docs/durability.md).
#pragma once

#include <functional>
#include <string>

#include "engine/fs/file.h"

namespace tavrin::engine {

// Calls fill with a new, empty file, syncs it and renames it onto path, replacing what is there.
void replaceFile(FileSystem& fs, const std::string& path, const std::function<void(File&)>& fill);

}  // namespace tavrin::engine
