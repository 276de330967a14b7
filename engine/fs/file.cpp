#include "engine/fs/file.h"

#include <filesystem>

#include "engine/error.h"
#include "engine/fs/ascii.h"

namespace tavrin::engine {

std::optional<std::string> FileSystem::findIgnoringCase(const std::string& directory,
                                                        const std::string& name) {
    std::filesystem::path dir(directory.empty() ? "." : directory);
    std::string exact = (dir / name).string();
    if (exists(exact)) return exact;
    for (const auto& entry : list(directory))
        if (equalIgnoringAsciiCase(entry, name)) return (dir / entry).string();
    return std::nullopt;
}

void requireStillAtPath(FileSystem& fs, File& file) {
    const std::optional<FileIdentity> open = file.identity();
    if (!open) return;
    if (fs.identity(file.path()) != open)
        throw EngineError(ErrorKind::Io, file.path(), kFileReplacedMessage);
}

void readExact(File& file, std::uint64_t offset, std::span<std::uint8_t> out) {
    if (file.readAt(offset, out) != out.size())
        throw EngineError(Fault::FileTooShort, {.file = file.path()});
}

}  // namespace tavrin::engine
