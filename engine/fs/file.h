// The engine's only way to the disk. Every read, write, sync and byte-range lock of a table or an
// index goes through a File opened by a FileSystem, so that tests can put an in-memory file system
// in the real one's place, fail any call on purpose, or forget what was never synced. Every call
// is pure: a system says what each one does there, and a wrapper that passes calls on
// (forwarding_file_system.h) cannot leave a new one out.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tavrin::engine {

enum class OpenMode {
    ReadOnly,
    ReadWrite,  // the file must exist
    CreateNew,  // read and write; fails when the file exists
};

enum class LockKind { Shared, Exclusive };

// Which file on which device a name or an open file stands for: device and inode on POSIX, the
// volume serial number and file ID on Windows. Two equal identities are the same file.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    bool operator==(const FileIdentity&) const = default;
};

class File {
public:
    virtual ~File() = default;

    // Reads up to out.size() bytes at offset; returns how many were read (fewer only at the end).
    virtual std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
    // Writes all of data at offset, growing the file when needed. Throws on any failure.
    virtual void writeAt(std::uint64_t offset, std::span<const std::uint8_t> data) = 0;
    // Makes every write so far durable.
    virtual void sync() = 0;
    virtual std::uint64_t size() = 0;
    virtual void truncate(std::uint64_t size) = 0;

    // Byte-range locks that other processes see. Offsets may lie far beyond the end of the file.
    // tryLock never waits: it returns false when another holder conflicts.
    //
    // Code that takes them keeps to the stricter rules of Windows, where one handle's own locks
    // are not replaced as POSIX replaces them: no lock again over a range this handle already
    // holds (but for a shared lock over shared or over its own exclusive, which stacks), hence no
    // exclusive over its own record lock and no upgrade in place; an unlock names exactly a range
    // that was locked. The in-memory file system refuses what Windows would refuse.
    virtual bool tryLock(std::uint64_t offset, std::uint64_t length, LockKind kind) = 0;
    virtual void unlock(std::uint64_t offset, std::uint64_t length) = 0;
    // Turns this handle's exclusive lock of exactly [offset, offset + length) into a shared one,
    // with no moment in which the range is free. Throws EngineError when the system refuses.
    virtual void downgradeLock(std::uint64_t offset, std::uint64_t length) = 0;

    virtual const std::string& path() const = 0;

    // The file this handle has open, wherever its name has gone since; nullopt where the system
    // cannot tell, and then no write is refused for a file replaced under the handle.
    virtual std::optional<FileIdentity> identity() = 0;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // Throws EngineError (NotFound when the file or directory is missing, Io otherwise).
    virtual std::unique_ptr<File> open(const std::string& path, OpenMode mode) = 0;
    virtual bool exists(const std::string& path) = 0;
    virtual bool isDirectory(const std::string& path) = 0;
    // False when the system refuses this user a look into directory (no permission to enter or
    // to read it, or a folder on the way to it): what it holds cannot be told, so a file there is
    // not to be called missing. True where the user may, or the system cannot tell.
    virtual bool mayLookInto(const std::string& directory) = 0;
    // Names (not paths) of the entries of a directory; empty when it cannot be read.
    virtual std::vector<std::string> list(const std::string& directory) = 0;
    virtual void createDirectories(const std::string& path) = 0;
    // Atomically replaces `to` with `from`. Where the system cannot replace a file that another
    // handle has open (Windows), that refusal is EngineError(Fault::FileInUse) naming `to`, and
    // both files stay as they were.
    virtual void rename(const std::string& from, const std::string& to) = 0;
    virtual void remove(const std::string& path) = 0;
    // The name a symbolic link at path leads to, links followed to the end; path itself when it
    // is no link (or the system has none).
    virtual std::string resolveLinks(const std::string& path) = 0;
    // Gives the file at `to` the owner, group and permission bits of the file at `from`, as far
    // as this process may (best effort: a file we cannot give away stays ours).
    virtual void copyOwnership(const std::string& from, const std::string& to) = 0;
    // Makes the names in directory durable, so that a rename there is not undone by a power cut.
    virtual void syncDirectory(const std::string& directory) = 0;
    // The file the name stands for now; nullopt when there is none or the system cannot tell.
    virtual std::optional<FileIdentity> identity(const std::string& path) = 0;

    // The entry of `directory` whose name equals `name` without regard to ASCII case, as a path.
    // Throws EngineError(Fault::DirectoryNoAccess) when there is none to be seen because the
    // user may not look into the directory.
    std::optional<std::string> findIgnoringCase(const std::string& directory,
                                                const std::string& name);
};

// The operating system's file system: POSIX with open-file-description locks, or Windows.
FileSystem& realFileSystem();

// Throws EngineError(Fault::FileReplaced) when the name file was opened under now
// stands for another file, or for none: it was renamed away or replaced while open, and what is
// written through the handle would go where no one looks. Called under the lock of each write
// (durability rule U4).
void requireStillAtPath(FileSystem& fs, File& file);
// The same for a file whose identity its holder asked for once: a handle stays with the file it
// opened, wherever its name goes, so only the name is asked again.
void requireStillAtPath(FileSystem& fs, const std::string& path,
                        const std::optional<FileIdentity>& open);

// Reads exactly out.size() bytes or throws a Corrupt error that says the file is too short.
void readExact(File& file, std::uint64_t offset, std::span<std::uint8_t> out);

}  // namespace tavrin::engine
