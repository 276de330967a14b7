// The real file system: POSIX descriptors, pread/pwrite, fsync, and open-file-description locks,
// which belong to the open file rather than to the process, so closing another descriptor of the
// same file never drops them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "engine/error.h"
#include "engine/fs/file.h"

namespace tavrin::engine {

namespace {

constexpr std::size_t kChunk = 1u << 30;  // below the most one call reads or writes

class PosixFile final : public File {
public:
    // identity: the file's, from the look opening made; an open file stays the file it is.
    PosixFile(int fd, std::string path, std::optional<FileIdentity> identity)
        : fd_(fd), path_(std::move(path)), identity_(identity) {}
    ~PosixFile() override { ::close(fd_); }
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    // In pieces the system reads whole. A piece that comes back short has met the file's end (a
    // file is no pipe): it is not asked again, which on a shared drive is one more round trip for
    // the nothing after it.
    std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
        std::size_t done = 0;
        while (done < out.size()) {
            const std::size_t want = std::min(out.size() - done, kChunk);
            ssize_t n = ::pread(fd_, out.data() + done, want, static_cast<off_t>(offset + done));
            if (n < 0) {
                if (errno == EINTR) continue;
                throw EngineError(Fault::ReadFailed, {.file = path_, .systemError = errno});
            }
            done += static_cast<std::size_t>(n);
            if (static_cast<std::size_t>(n) < want) break;
        }
        return done;
    }

    void writeAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
        std::size_t done = 0;
        while (done < data.size()) {
            ssize_t n = ::pwrite(fd_, data.data() + done, data.size() - done,
                                 static_cast<off_t>(offset + done));
            if (n < 0) {
                if (errno == EINTR) continue;
                throw EngineError(Fault::WriteFailed, {.file = path_, .systemError = errno});
            }
            done += static_cast<std::size_t>(n);
        }
    }

    void sync() override {
        if (::fdatasync(fd_) != 0)
            throw EngineError(Fault::SyncFailed, {.file = path_, .systemError = errno});
    }

    std::uint64_t size() override {
        struct stat st {};
        if (::fstat(fd_, &st) != 0)
            throw EngineError(Fault::ReadFailed, {.file = path_, .systemError = errno});
        return static_cast<std::uint64_t>(st.st_size);
    }

    void truncate(std::uint64_t size) override {
        if (::ftruncate(fd_, static_cast<off_t>(size)) != 0)
            throw EngineError(Fault::WriteFailed, {.file = path_, .systemError = errno});
    }

    bool tryLock(std::uint64_t offset, std::uint64_t length, LockKind kind) override {
        struct flock fl {};
        fl.l_type = kind == LockKind::Shared ? F_RDLCK : F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = static_cast<off_t>(offset);
        fl.l_len = static_cast<off_t>(length);
        while (::fcntl(fd_, F_OFD_SETLK, &fl) != 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EACCES) return false;
            throw EngineError(Fault::LockFailed, {.file = path_, .systemError = errno});
        }
        return true;
    }

    // A lock of ours over the same range is replaced, not added to, so the range is never free.
    void downgradeLock(std::uint64_t offset, std::uint64_t length) override {
        if (!tryLock(offset, length, LockKind::Shared))
            throw EngineError(Fault::LockFailed, {.file = path_, .systemError = EAGAIN});
    }

    void unlock(std::uint64_t offset, std::uint64_t length) override {
        struct flock fl {};
        fl.l_type = F_UNLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = static_cast<off_t>(offset);
        fl.l_len = static_cast<off_t>(length);
        while (::fcntl(fd_, F_OFD_SETLK, &fl) != 0 && errno == EINTR) {
        }
    }

    const std::string& path() const override { return path_; }

    std::optional<FileIdentity> identity() override {
        if (identity_) return identity_;
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return std::nullopt;
        identity_ = FileIdentity{static_cast<std::uint64_t>(st.st_dev),
                                 static_cast<std::uint64_t>(st.st_ino)};
        return identity_;
    }

private:
    int fd_;
    std::string path_;
    std::optional<FileIdentity> identity_;
};

class PosixFileSystem final : public FileSystem {
public:
    std::unique_ptr<File> open(const std::string& path, OpenMode mode) override {
        int flags = O_CLOEXEC;
        switch (mode) {
            case OpenMode::ReadOnly:
                flags |= O_RDONLY;
                break;
            case OpenMode::ReadWrite:
                flags |= O_RDWR;
                break;
            case OpenMode::CreateNew:
                flags |= O_RDWR | O_CREAT | O_EXCL;
                break;
        }
        int fd = ::open(path.c_str(), flags, 0666);
        if (fd < 0) {
            int err = errno;
            if (err == ENOENT) throw EngineError(Fault::FileNotFound, {.file = path});
            if (err == EEXIST) throw EngineError(Fault::FileExists, {.file = path});
            throw EngineError(Fault::OpenFailed, {.file = path, .systemError = err});
        }
        struct stat st {};
        const bool looked = ::fstat(fd, &st) == 0;
        if (looked && S_ISDIR(st.st_mode)) {
            ::close(fd);
            throw EngineError(Fault::IsDirectory, {.file = path});
        }
        std::optional<FileIdentity> identity;
        if (looked)
            identity = FileIdentity{static_cast<std::uint64_t>(st.st_dev),
                                    static_cast<std::uint64_t>(st.st_ino)};
        return std::make_unique<PosixFile>(fd, path, identity);
    }

    bool exists(const std::string& path) override {
        std::error_code ec;
        return std::filesystem::exists(path, ec);
    }

    bool isDirectory(const std::string& path) override {
        std::error_code ec;
        return std::filesystem::is_directory(path.empty() ? "." : path, ec);
    }

    // access() asks with the real user's rights, which are this program's: it never changes them.
    bool mayLookInto(const std::string& directory) override {
        const std::string dir = directory.empty() ? "." : directory;
        return ::access(dir.c_str(), R_OK | X_OK) == 0 || errno != EACCES;
    }

    std::vector<std::string> list(const std::string& directory) override {
        std::vector<std::string> names;
        std::error_code ec;
        std::filesystem::directory_iterator it(directory.empty() ? "." : directory, ec);
        for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
            names.push_back(it->path().filename().string());
        return names;
    }

    void createDirectories(const std::string& path) override {
        std::error_code ec;
        std::filesystem::create_directories(path, ec);
        if (ec) throw EngineError(Fault::DirectoryNotCreated, {.file = path});
    }

    void rename(const std::string& from, const std::string& to) override {
        if (::rename(from.c_str(), to.c_str()) != 0)
            throw EngineError(Fault::RenameFailed, {.file = to, .systemError = errno});
    }

    std::string resolveLinks(const std::string& path) override {
        std::error_code ec;
        if (!std::filesystem::is_symlink(path, ec)) return path;
        const auto target = std::filesystem::canonical(path, ec);
        return ec ? path : target.string();
    }

    void copyOwnership(const std::string& from, const std::string& to) override {
        struct stat st {};
        if (::stat(from.c_str(), &st) != 0) return;
        if (::chown(to.c_str(), st.st_uid, st.st_gid) != 0)
            (void)::chown(to.c_str(), static_cast<uid_t>(-1), st.st_gid);  // the group alone
        (void)::chmod(to.c_str(), st.st_mode & 07777);
    }

    void syncDirectory(const std::string& directory) override {
        const std::string dir = directory.empty() ? "." : directory;
        const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) throw EngineError(Fault::OpenFailed, {.file = dir, .systemError = errno});
        const int failed = ::fsync(fd);
        const int err = errno;
        ::close(fd);
        if (failed != 0) throw EngineError(Fault::SyncFailed, {.file = dir, .systemError = err});
    }

    std::optional<FileIdentity> identity(const std::string& path) override {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return std::nullopt;
        return FileIdentity{static_cast<std::uint64_t>(st.st_dev),
                            static_cast<std::uint64_t>(st.st_ino)};
    }

    void remove(const std::string& path) override {
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            throw EngineError(Fault::RemoveFailed, {.file = path, .systemError = errno});
    }
};

}  // namespace

FileSystem& realFileSystem() {
    static PosixFileSystem fs;
    return fs;
}

}  // namespace tavrin::engine
