// Paths are UTF-8 text everywhere in the program. std::filesystem::path built from a narrow
// string reads it in the system's code page, which on Windows is not UTF-8 and turns a folder
// named with æ, ø or å into question marks; these helpers go through char8_t instead, so the
// same UTF-8 text names the same file on every system.
#pragma once

#include <filesystem>
#include <string>

namespace tavrin::engine {

std::filesystem::path toPath(const std::string& utf8);
// With / between the parts on every system (Windows takes it as well as \).
std::string fromPath(const std::filesystem::path& path);

// `directory` / `name`; an empty directory is the current one ("." on its own is kept).
std::string joinPath(const std::string& directory, const std::string& name);
std::string parentPath(const std::string& path);  // empty for a bare name
// The file named `name` in the same directory as `path` (a bare name when path is one).
std::string besidePath(const std::string& path, const std::string& name);
std::string fileName(const std::string& path);
std::string fileStem(const std::string& path);  // the name without its last extension

#ifdef _WIN32
// UTF-16 text from the Windows system calls (a listing's names, the command line) as UTF-8;
// empty for none. Defined beside the Windows file layer, the one place that turns paths into
// UTF-16.
std::string narrowText(const wchar_t* text);  // null-terminated
#endif

}  // namespace tavrin::engine
