// The real file system on Windows: handles opened by CreateFileW with read and write sharing (the
// older programs on the shared drive keep their own handles open beside ours), reads and writes at
// offsets, FlushFileBuffers, and LockFileEx byte-range locks, which belong to the handle as the
// POSIX layer's locks belong to the open file. Paths are UTF-8 inside the program and UTF-16 at
// every system call, so folders named with æ, ø and å, drive letters and \\server\share paths
// all work. Windows compares names without regard to case, so an exact lookup already finds
// "FOR.DBF" for "for.dbf".
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include "engine/error.h"
#include "engine/fs/file.h"
#include "engine/fs/path.h"

namespace tavrin::engine {

namespace {

std::wstring wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                        static_cast<int>(utf8.size()), nullptr, 0);
    if (n <= 0) throw EngineError(Fault::FileNotFound, {.file = utf8});
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                          out.data(), n);
    return out;
}

bool notThere(DWORD err) {
    switch (err) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_NOT_READY:
            return true;
        default:
            return false;
    }
}

// The error report words a refused call by its errno: the Windows code as the nearest one.
int errnoOf(DWORD err) {
    if (notThere(err)) return ENOENT;
    switch (err) {
        case ERROR_ACCESS_DENIED:
            return EACCES;
        case ERROR_SHARING_VIOLATION:
            return EBUSY;
        case ERROR_LOCK_VIOLATION:
            return EAGAIN;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_WRITE_PROTECT:
            return EROFS;
        default:
            return EIO;
    }
}

OVERLAPPED at(std::uint64_t offset) {
    OVERLAPPED o{};
    o.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    o.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return o;
}

DWORD low(std::uint64_t n) { return static_cast<DWORD>(n & 0xFFFFFFFFu); }
DWORD high(std::uint64_t n) { return static_cast<DWORD>(n >> 32); }

// One call moves at most this much, well inside a DWORD.
constexpr std::size_t kChunk = 1u << 30;

// Which file a handle has open: the volume's serial number and the file's index on it, which stay
// with the file under any name.
std::optional<FileIdentity> identityOf(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber,
                        (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

class WindowsFile final : public File {
public:
    WindowsFile(HANDLE handle, std::string path) : handle_(handle), path_(std::move(path)) {}
    ~WindowsFile() override { ::CloseHandle(handle_); }
    WindowsFile(const WindowsFile&) = delete;
    WindowsFile& operator=(const WindowsFile&) = delete;

    std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
        std::size_t done = 0;
        while (done < out.size()) {
            OVERLAPPED o = at(offset + done);
            DWORD want = static_cast<DWORD>(std::min(out.size() - done, kChunk));
            DWORD got = 0;
            if (!::ReadFile(handle_, out.data() + done, want, &got, &o)) {
                DWORD err = ::GetLastError();
                if (err == ERROR_HANDLE_EOF) break;
                throw EngineError(Fault::ReadFailed, {.file = path_, .systemError = errnoOf(err)});
            }
            done += got;
            if (got < want) break;  // the file's end: not asked again (a round trip)
        }
        return done;
    }

    void writeAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
        std::size_t done = 0;
        while (done < data.size()) {
            OVERLAPPED o = at(offset + done);
            DWORD want = static_cast<DWORD>(std::min(data.size() - done, kChunk));
            DWORD put = 0;
            if (!::WriteFile(handle_, data.data() + done, want, &put, &o) || put == 0)
                throw EngineError(Fault::WriteFailed,
                                  {.file = path_, .systemError = errnoOf(::GetLastError())});
            done += put;
        }
    }

    void sync() override {
        if (!::FlushFileBuffers(handle_))
            throw EngineError(Fault::SyncFailed,
                              {.file = path_, .systemError = errnoOf(::GetLastError())});
    }

    std::uint64_t size() override {
        LARGE_INTEGER n{};
        if (!::GetFileSizeEx(handle_, &n))
            throw EngineError(Fault::ReadFailed,
                              {.file = path_, .systemError = errnoOf(::GetLastError())});
        return static_cast<std::uint64_t>(n.QuadPart);
    }

    void truncate(std::uint64_t size) override {
        FILE_END_OF_FILE_INFO end{};
        end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
        if (!::SetFileInformationByHandle(handle_, FileEndOfFileInfo, &end, sizeof end))
            throw EngineError(Fault::WriteFailed,
                              {.file = path_, .systemError = errnoOf(::GetLastError())});
    }

    bool tryLock(std::uint64_t offset, std::uint64_t length, LockKind kind) override {
        OVERLAPPED o = at(offset);
        DWORD flags = LOCKFILE_FAIL_IMMEDIATELY;
        if (kind == LockKind::Exclusive) flags |= LOCKFILE_EXCLUSIVE_LOCK;
        if (::LockFileEx(handle_, flags, 0, low(length), high(length), &o)) return true;
        DWORD err = ::GetLastError();
        if (err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING) return false;
        throw EngineError(Fault::LockFailed, {.file = path_, .systemError = errnoOf(err)});
    }

    void unlock(std::uint64_t offset, std::uint64_t length) override {
        OVERLAPPED o = at(offset);
        ::UnlockFileEx(handle_, 0, low(length), high(length), &o);
    }

    // A shared lock over one's own exclusive lock of the same range stacks on Windows, and the
    // first unlock of that range then drops the exclusive one: the range is never free.
    void downgradeLock(std::uint64_t offset, std::uint64_t length) override {
        if (!tryLock(offset, length, LockKind::Shared))
            throw EngineError(Fault::LockFailed, {.file = path_, .systemError = EAGAIN});
        unlock(offset, length);
    }

    const std::string& path() const override { return path_; }

    std::optional<FileIdentity> identity() override { return identityOf(handle_); }

private:
    HANDLE handle_;
    std::string path_;
};

DWORD attributes(const std::string& path) {
    try {
        return ::GetFileAttributesW(wide(path.empty() ? "." : path).c_str());
    } catch (const EngineError&) {
        return INVALID_FILE_ATTRIBUTES;
    }
}

// Whether another program has the file open, so that it cannot be replaced: it cannot be opened
// with no sharing at all.
bool openElsewhere(const std::wstring& path) {
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        ::CloseHandle(h);
        return false;
    }
    return ::GetLastError() == ERROR_SHARING_VIOLATION;
}

// Starts a search of directory's entries ("" is the current one) with its first entry; on
// failure INVALID_HANDLE_VALUE with the system's error (ERROR_INVALID_NAME for a name that is no
// UTF-8).
HANDLE findFirstEntry(const std::string& directory, WIN32_FIND_DATAW& entry) {
    std::wstring pattern;
    try {
        pattern = wide(joinPath(directory.empty() ? "." : directory, "*"));
    } catch (const EngineError&) {
        ::SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    return ::FindFirstFileW(pattern.c_str(), &entry);
}

class WindowsFileSystem final : public FileSystem {
public:
    std::unique_ptr<File> open(const std::string& path, OpenMode mode) override {
        const std::wstring name = wide(path);
        const DWORD attrs = ::GetFileAttributesW(name.c_str());
        if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY))
            throw EngineError(Fault::IsDirectory, {.file = path});
        DWORD access = GENERIC_READ;
        if (mode != OpenMode::ReadOnly) access |= GENERIC_WRITE;
        const DWORD disposition = mode == OpenMode::CreateNew ? CREATE_NEW : OPEN_EXISTING;
        HANDLE h = ::CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            DWORD err = ::GetLastError();
            if (notThere(err)) throw EngineError(Fault::FileNotFound, {.file = path});
            if (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS)
                throw EngineError(Fault::FileExists, {.file = path});
            throw EngineError(Fault::OpenFailed, {.file = path, .systemError = errnoOf(err)});
        }
        return std::make_unique<WindowsFile>(h, path);
    }

    bool exists(const std::string& path) override {
        return attributes(path) != INVALID_FILE_ATTRIBUTES;
    }

    // Asked through a handle with no access and full sharing, which any other program's handles
    // allow.
    std::optional<FileIdentity> identity(const std::string& path) override {
        std::wstring name;
        try {
            name = wide(path);
        } catch (const EngineError&) {
            return std::nullopt;
        }
        HANDLE h =
            ::CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h == INVALID_HANDLE_VALUE) return std::nullopt;
        std::optional<FileIdentity> id = identityOf(h);
        ::CloseHandle(h);
        return id;
    }

    bool isDirectory(const std::string& path) override {
        const DWORD attrs = attributes(path);
        return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY);
    }

    // A folder this user may not list refuses the search of its entries with access denied.
    bool mayLookInto(const std::string& directory) override {
        WIN32_FIND_DATAW entry{};
        HANDLE h = findFirstEntry(directory, entry);
        if (h != INVALID_HANDLE_VALUE) {
            ::FindClose(h);
            return true;
        }
        return ::GetLastError() != ERROR_ACCESS_DENIED;
    }

    std::vector<std::string> list(const std::string& directory) override {
        std::vector<std::string> names;
        WIN32_FIND_DATAW entry{};
        HANDLE h = findFirstEntry(directory, entry);
        if (h == INVALID_HANDLE_VALUE) return names;
        do {
            const std::wstring_view name(entry.cFileName);
            if (name != L"." && name != L"..") names.push_back(narrowText(entry.cFileName));
        } while (::FindNextFileW(h, &entry));
        ::FindClose(h);
        return names;
    }

    void createDirectories(const std::string& path) override {
        std::error_code ec;
        std::filesystem::create_directories(toPath(path), ec);
        if (ec) throw EngineError(Fault::DirectoryNotCreated, {.file = path});
    }

    // Replacing a file that another program has open fails on Windows: that is told apart from
    // other refusals, so the caller can say what to do.
    void rename(const std::string& from, const std::string& to) override {
        const std::wstring target = wide(to);
        if (::MoveFileExW(wide(from).c_str(), target.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return;
        DWORD err = ::GetLastError();
        if ((err == ERROR_ACCESS_DENIED || err == ERROR_SHARING_VIOLATION) && openElsewhere(target))
            throw EngineError(Fault::FileInUse, {.file = to});
        if (notThere(err)) throw EngineError(Fault::FileNotFound, {.file = from});
        throw EngineError(Fault::RenameFailed, {.file = to, .systemError = errnoOf(err)});
    }

    // Windows has links of its own (shortcuts are files, junctions are folders); a log's files
    // are taken by the names they have.
    std::string resolveLinks(const std::string& path) override { return path; }

    // A new file takes its rights from its folder, as the file it replaces did.
    void copyOwnership(const std::string&, const std::string&) override {}

    // A rename is written through (MOVEFILE_WRITE_THROUGH): there is nothing more to sync.
    void syncDirectory(const std::string&) override {}

    void remove(const std::string& path) override {
        if (::DeleteFileW(wide(path).c_str())) return;
        DWORD err = ::GetLastError();
        if (notThere(err)) return;
        throw EngineError(Fault::RemoveFailed, {.file = path, .systemError = errnoOf(err)});
    }
};

}  // namespace

std::string narrowText(const wchar_t* text) {
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.pop_back();  // the terminating zero
    return out;
}

FileSystem& realFileSystem() {
    static WindowsFileSystem fs;
    return fs;
}

}  // namespace tavrin::engine
