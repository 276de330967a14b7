#include "engine/fs/file.h"

#include <filesystem>

#include "engine/error.h"

namespace tavrin::engine {

namespace {
bool equalIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
        if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}
}  // namespace

std::optional<std::string> FileSystem::findIgnoringCase(const std::string& directory,
                                                        const std::string& name) {
    std::filesystem::path dir(directory.empty() ? "." : directory);
    std::string exact = (dir / name).string();
    if (exists(exact)) return exact;
    for (const auto& entry : list(directory))
        if (equalIgnoringCase(entry, name)) return (dir / entry).string();
    return std::nullopt;
}

void readExact(File& file, std::uint64_t offset, std::span<std::uint8_t> out) {
    if (file.readAt(offset, out) != out.size())
        throw EngineError(Fault::FileTooShort, {.file = file.path()});
}

}  // namespace tavrin::engine
