// A library preloaded into a process (LD_PRELOAD) that counts the calls it makes on the feeding
// log: opens, reads, writes, flushes, lock calls and the rest (sizes, cuts, closes) on for.dbf
// and for.mdx, and the calls about names in the log's folder (stat, access, a listing). With
// TAVRIN_CALLS_NETWORK=1 each such call first waits as a file server on the farm's network
// answers: 0.5 ms a call, 5 ms a flush, spun out on the clock. The folder is TAVRIN_CALLS_DIR;
// at exit the counts go to the file TAVRIN_CALLS_OUT as one line of "name=count" pairs.
// It measures a whole process, tavrin-tool as the user starts it, from outside the program.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Counts {
    unsigned long opens = 0, reads = 0, readBytes = 0, writes = 0, syncs = 0, locks = 0,
                  others = 0, lookups = 0;
};

Counts counts;
bool tracked[65536];
const char* folder = nullptr;
std::size_t folderLength = 0;
bool network = false;

void wait(std::chrono::microseconds howLong) {
    if (!network) return;
    const auto until = std::chrono::steady_clock::now() + howLong;
    while (std::chrono::steady_clock::now() < until) {
    }
}
constexpr std::chrono::microseconds kCall{500};
constexpr std::chrono::microseconds kFlush{5000};

bool isLogFile(const char* path) {
    const char* name = std::strrchr(path, '/');
    name = name ? name + 1 : path;
    return strcasecmp(name, "for.dbf") == 0 || strcasecmp(name, "for.mdx") == 0;
}

bool inFolder(const char* path) {
    return folder != nullptr && path != nullptr && std::strncmp(path, folder, folderLength) == 0;
}

bool isTracked(int fd) { return fd >= 0 && fd < 65536 && tracked[fd]; }

template <class F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

struct Setup {
    Setup() {
        folder = std::getenv("TAVRIN_CALLS_DIR");
        if (folder) folderLength = std::strlen(folder);
        const char* n = std::getenv("TAVRIN_CALLS_NETWORK");
        network = n && std::strcmp(n, "1") == 0;
    }
    ~Setup() {
        const char* out = std::getenv("TAVRIN_CALLS_OUT");
        if (!out) return;
        if (FILE* f = std::fopen(out, "w")) {
            std::fprintf(f,
                         "opens=%lu reads=%lu read_bytes=%lu writes=%lu syncs=%lu locks=%lu "
                         "others=%lu lookups=%lu\n",
                         counts.opens, counts.reads, counts.readBytes, counts.writes, counts.syncs,
                         counts.locks, counts.others, counts.lookups);
            std::fclose(f);
        }
    }
} setup;

int opened(int fd, const char* path) {
    if (fd >= 0 && fd < 65536) tracked[fd] = isLogFile(path) && inFolder(path);
    return fd;
}

// A call on an open file of the log: counted under counter, and waited for.
void onFile(int fd, unsigned long& counter, std::chrono::microseconds howLong = kCall) {
    if (!isTracked(fd)) return;
    ++counter;
    wait(howLong);
}

// A call about a name in the log's folder.
void onName(const char* path) {
    if (!inFolder(path)) return;
    ++counts.lookups;
    wait(kCall);
}

void beforeOpen(const char* path) {
    if (!inFolder(path)) return;
    ++(isLogFile(path) ? counts.opens : counts.lookups);
    wait(kCall);
}

}  // namespace

extern "C" {

// The mode is there only when the flags create a file; reading it otherwise is harmless here.
#define TAVRIN_MODE(flags)                          \
    va_list ap;                                     \
    va_start(ap, flags);                            \
    const mode_t mode = va_arg(ap, mode_t);         \
    va_end(ap)

int open(const char* path, int flags, ...) {
    TAVRIN_MODE(flags);
    beforeOpen(path);
    return opened(next<int (*)(const char*, int, ...)>("open")(path, flags, mode), path);
}
int open64(const char* path, int flags, ...) {
    TAVRIN_MODE(flags);
    beforeOpen(path);
    return opened(next<int (*)(const char*, int, ...)>("open64")(path, flags, mode), path);
}
int openat(int dir, const char* path, int flags, ...) {
    TAVRIN_MODE(flags);
    beforeOpen(path);
    return opened(next<int (*)(int, const char*, int, ...)>("openat")(dir, path, flags, mode),
                  path);
}
int openat64(int dir, const char* path, int flags, ...) {
    TAVRIN_MODE(flags);
    beforeOpen(path);
    return opened(next<int (*)(int, const char*, int, ...)>("openat64")(dir, path, flags, mode),
                  path);
}

int close(int fd) {
    onFile(fd, counts.others);
    if (isTracked(fd)) tracked[fd] = false;
    return next<int (*)(int)>("close")(fd);
}

ssize_t pread64(int fd, void* buf, size_t n, off64_t at) {
    if (isTracked(fd)) counts.readBytes += n;
    onFile(fd, counts.reads);
    return next<ssize_t (*)(int, void*, size_t, off64_t)>("pread64")(fd, buf, n, at);
}
ssize_t pread(int fd, void* buf, size_t n, off_t at) { return pread64(fd, buf, n, at); }

ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t at) {
    onFile(fd, counts.writes);
    return next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64")(fd, buf, n, at);
}
ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) { return pwrite64(fd, buf, n, at); }

int fdatasync(int fd) {
    onFile(fd, counts.syncs, kFlush);
    return next<int (*)(int)>("fdatasync")(fd);
}
int fsync(int fd) {
    onFile(fd, counts.syncs, kFlush);
    return next<int (*)(int)>("fsync")(fd);
}

int ftruncate64(int fd, off64_t size) {
    onFile(fd, counts.others);
    return next<int (*)(int, off64_t)>("ftruncate64")(fd, size);
}
int ftruncate(int fd, off_t size) { return ftruncate64(fd, size); }

int fstat64(int fd, struct stat64* st) {
    onFile(fd, counts.others);
    return next<int (*)(int, struct stat64*)>("fstat64")(fd, st);
}
int fstat(int fd, struct stat* st) {
    onFile(fd, counts.others);
    return next<int (*)(int, struct stat*)>("fstat")(fd, st);
}

int fcntl(int fd, int command, ...) {
    va_list ap;
    va_start(ap, command);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    onFile(fd, counts.locks);
    return next<int (*)(int, int, ...)>("fcntl")(fd, command, arg);
}
int fcntl64(int fd, int command, ...) {
    va_list ap;
    va_start(ap, command);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    onFile(fd, counts.locks);
    return next<int (*)(int, int, ...)>("fcntl64")(fd, command, arg);
}

int stat64(const char* path, struct stat64* st) {
    onName(path);
    return next<int (*)(const char*, struct stat64*)>("stat64")(path, st);
}
int stat(const char* path, struct stat* st) {
    onName(path);
    return next<int (*)(const char*, struct stat*)>("stat")(path, st);
}
int lstat(const char* path, struct stat* st) {
    onName(path);
    return next<int (*)(const char*, struct stat*)>("lstat")(path, st);
}
int access(const char* path, int mode) {
    onName(path);
    return next<int (*)(const char*, int)>("access")(path, mode);
}
DIR* opendir(const char* path) {
    onName(path);
    return next<DIR* (*)(const char*)>("opendir")(path);
}

}  // extern "C"
