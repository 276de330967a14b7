#include "engine/fs/path.h"

namespace tavrin::engine {

std::filesystem::path toPath(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string fromPath(const std::filesystem::path& path) {
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

std::string joinPath(const std::string& directory, const std::string& name) {
    return fromPath(toPath(directory.empty() ? "." : directory) / toPath(name));
}

std::string parentPath(const std::string& path) { return fromPath(toPath(path).parent_path()); }

std::string besidePath(const std::string& path, const std::string& name) {
    return fromPath(toPath(path).replace_filename(toPath(name)));
}

std::string fileName(const std::string& path) { return fromPath(toPath(path).filename()); }

std::string fileStem(const std::string& path) { return fromPath(toPath(path).stem()); }

}  // namespace tavrin::engine
