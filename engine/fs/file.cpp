/*
 * Lookups and checks built on the virtual calls of File and FileSystem, which turn a doubtful or
 * short answer into an EngineError.
 */
#include "engine/fs/file.h"

#include "engine/error.h"
#include "engine/fs/ascii.h"
#include "engine/fs/path.h"

namespace tavrin::engine {

std::optional<std::string> FileSystem::findIgnoringCase(const std::string& directory,
                                                        const std::string& name) {
    std::string exact = joinPath(directory, name);
    // The exact spelling wins over entries differing only in case, and spares the listing.
    if (exists(exact)) return exact;
    for (const auto& entry : list(directory))
        if (equalIgnoringAsciiCase(entry, name)) return joinPath(directory, entry);
    // An unreadable directory lists as empty too, so a miss means missing only where the user may
    // look.
    if (!mayLookInto(directory))
        throw EngineError(Fault::DirectoryNoAccess,
                          {.file = directory.empty() ? std::string(".") : directory});
    return std::nullopt;
}

void requireStillAtPath(FileSystem& fs, File& file) {
    requireStillAtPath(fs, file.path(), file.identity());
}

void requireStillAtPath(FileSystem& fs, const std::string& path,
                        const std::optional<FileIdentity>& open) {
    if (!open) return;
    // A name that now stands for no file gives nullopt, which differs from open and so throws too.
    if (fs.identity(path) != open) throw EngineError(Fault::FileReplaced, {.file = path});
}

void readExact(File& file, std::uint64_t offset, std::span<std::uint8_t> out) {
    // Asking for 32 bytes with 10 left returns 10, and throws.
    if (file.readAt(offset, out) != out.size())
        throw EngineError(Fault::FileTooShort, {.file = file.path()});
}

}  // namespace tavrin::engine
