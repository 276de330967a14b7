#include "engine/fs/memory_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "engine/error.h"
#include "engine/fs/path.h"

namespace tavrin::engine {

struct MemoryFileSystem::Node {
    std::uint64_t id = 0;  // the file's identity, kept through renames
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> synced;
    struct Write {
        std::uint64_t offset;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Write> unsynced;  // since the last sync, in order; truncation drops this record
    bool truncated = false;
    struct Lock {
        const void* owner;
        std::uint64_t offset;
        std::uint64_t length;
        LockKind kind;
    };
    std::vector<Lock> locks;  // in the order taken; one handle's may stack
    int handles = 0;          // Files open on it
    bool readOnly = false;    // may be opened for reading only
};

struct MemoryFileSystem::State {
    std::map<std::string, std::shared_ptr<Node>> files;
    std::set<std::string> directories{".", ""};
    std::set<std::string> denied;  // directories this user may not look into
    std::uint64_t calls = 0;
    std::uint64_t failAt = 0;
    std::uint64_t lastId = 0;
    std::string failPath;  // failAt counts only this file's calls when set
    std::uint64_t pathCalls = 0;
    bool failAfter = false;
    bool failing = false;
    // failOnWrite's plan: writes, syncs and truncations alone are counted.
    std::uint64_t writeCalls = 0;
    std::uint64_t failWriteAt = 0;
    MemoryFileSystem::WriteFault writeFault = MemoryFileSystem::WriteFault::NoSpace;
    bool failWritesAfter = false;
    bool failingWrites = false;

    std::shared_ptr<Node> newNode() {
        auto node = std::make_shared<Node>();
        node->id = ++lastId;
        return node;
    }

    void count(const std::string& path) {
        ++calls;
        const bool watched =
            !failPath.empty() && std::filesystem::path(path).lexically_normal() == failPath;
        if (watched) ++pathCalls;
        const std::uint64_t n = failPath.empty() ? calls : pathCalls;
        if (failAt != 0 && n == failAt && (failPath.empty() || watched)) failing = true;
        if (failing) {
            if (!failAfter) failing = false, failAt = 0;
            throw EngineError(Fault::SimulatedDiskFault, {.file = path});
        }
    }

    // Whether this write, sync or truncation is one failOnWrite plans to fail.
    bool writeFails() {
        ++writeCalls;
        if (failWriteAt != 0 && writeCalls == failWriteAt) failingWrites = true;
        if (!failingWrites) return false;
        if (!failWritesAfter) failingWrites = false, failWriteAt = 0;
        return true;
    }

    int writeErrno(bool sync) const {
        switch (writeFault) {
            case MemoryFileSystem::WriteFault::NoSpace:
                return ENOSPC;
            case MemoryFileSystem::WriteFault::IoError:
                return EIO;
            case MemoryFileSystem::WriteFault::ShortWrite:
                return sync ? EIO : ENOSPC;
        }
        return EIO;
    }
};

namespace {

std::string normal(const std::string& path) {
    auto p = fromPath(toPath(path).lexically_normal());
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p.empty() ? "." : p;
}

std::string parentOf(const std::string& path) {
    auto parent = parentPath(normal(path));
    return parent.empty() ? "." : parent;
}

// Whether path or a directory on the way to it is one the user may not look into.
bool deniedAt(const std::set<std::string>& denied, const std::string& path) {
    if (denied.empty()) return false;
    for (auto p = toPath(normal(path)); !p.empty() && p != ".";) {
        if (denied.count(fromPath(p))) return true;
        if (p.parent_path() == p) break;
        p = p.parent_path();
    }
    return false;
}

class MemoryFile final : public File {
public:
    MemoryFile(std::shared_ptr<MemoryFileSystem::State> state,
               std::shared_ptr<MemoryFileSystem::Node> node, std::string path, bool writable)
        : state_(std::move(state)),
          node_(std::move(node)),
          path_(std::move(path)),
          writable_(writable) {
        ++node_->handles;
    }
    ~MemoryFile() override {
        --node_->handles;
        auto& locks = node_->locks;
        locks.erase(std::remove_if(locks.begin(), locks.end(),
                                   [this](const auto& l) { return l.owner == this; }),
                    locks.end());
    }

    std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
        state_->count(path_);
        const auto& data = node_->data;
        if (offset >= data.size()) return 0;
        std::size_t n = std::min<std::uint64_t>(out.size(), data.size() - offset);
        std::memcpy(out.data(), data.data() + offset, n);
        return n;
    }

    void writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
        state_->count(path_);
        if (!writable_) throw EngineError(Fault::FileOpenedReadOnly, {.file = path_});
        if (state_->writeFails()) {
            if (state_->writeFault == MemoryFileSystem::WriteFault::ShortWrite && bytes.size() > 1)
                put(offset, bytes.first(bytes.size() / 2));
            throw EngineError(Fault::WriteFailed,
                              {.file = path_, .systemError = state_->writeErrno(false)});
        }
        put(offset, bytes);
    }

    void put(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
        auto& data = node_->data;
        if (data.size() < offset + bytes.size()) data.resize(offset + bytes.size(), 0);
        std::copy(bytes.begin(), bytes.end(), data.begin() + static_cast<std::ptrdiff_t>(offset));
        node_->unsynced.push_back({offset, {bytes.begin(), bytes.end()}});
    }

    void sync() override {
        state_->count(path_);
        if (state_->writeFails())
            throw EngineError(Fault::SyncFailed,
                              {.file = path_, .systemError = state_->writeErrno(true)});
        node_->synced = node_->data;
        node_->unsynced.clear();
        node_->truncated = false;
    }

    std::uint64_t size() override { return node_->data.size(); }

    void truncate(std::uint64_t size) override {
        state_->count(path_);
        if (state_->writeFails())
            throw EngineError(Fault::WriteFailed,
                              {.file = path_, .systemError = state_->writeErrno(false)});
        node_->data.resize(size, 0);
        node_->truncated = true;
    }

    // Windows' rules for one handle's own locks, which are stricter than POSIX's: a lock over
    // a range of one's own is refused but for a shared one, which stacks; an unlock must name
    // exactly a range that was locked, and of a stack it drops the exclusive lock first. Code
    // that breaks them would fail on Windows: it is stopped here at once.
    bool tryLock(std::uint64_t offset, std::uint64_t length, LockKind kind) override {
        state_->count(path_);
        for (const auto& l : node_->locks) {
            if (!overlaps(l, offset, length)) continue;
            if (l.owner == this) {
                if (kind == LockKind::Exclusive)
                    throw LockRuleError("an exclusive lock over a range this handle holds");
            } else if (kind == LockKind::Exclusive || l.kind == LockKind::Exclusive) {
                return false;
            }
        }
        node_->locks.push_back({this, offset, length, kind});
        return true;
    }

    void unlock(std::uint64_t offset, std::uint64_t length) override {
        auto& locks = node_->locks;
        auto matches = [&](const MemoryFileSystem::Node::Lock& l, LockKind kind) {
            return l.owner == this && l.offset == offset && l.length == length && l.kind == kind;
        };
        auto it = std::find_if(locks.begin(), locks.end(),
                               [&](const auto& l) { return matches(l, LockKind::Exclusive); });
        if (it == locks.end())
            it = std::find_if(locks.begin(), locks.end(),
                              [&](const auto& l) { return matches(l, LockKind::Shared); });
        if (it == locks.end()) {
            // Unlocks run in destructors and guards that swallow errors: a throw would be lost.
            std::fprintf(stderr,
                         "MemoryFileSystem: %s: unlock of [%llu, +%llu), which this handle has "
                         "not locked as one range; Windows would keep the lock\n",
                         path_.c_str(), static_cast<unsigned long long>(offset),
                         static_cast<unsigned long long>(length));
            std::abort();
        }
        locks.erase(it);
    }

    void downgradeLock(std::uint64_t offset, std::uint64_t length) override {
        state_->count(path_);
        for (auto& l : node_->locks)
            if (l.owner == this && l.offset == offset && l.length == length &&
                l.kind == LockKind::Exclusive) {
                l.kind = LockKind::Shared;
                return;
            }
        throw LockRuleError("a downgrade of a range this handle does not hold exclusively");
    }

    const std::string& path() const override { return path_; }

    std::optional<FileIdentity> identity() override { return FileIdentity{0, node_->id}; }

private:
    static bool overlaps(const MemoryFileSystem::Node::Lock& l, std::uint64_t offset,
                         std::uint64_t length) {
        return l.offset < offset + length && offset < l.offset + l.length;
    }

    std::shared_ptr<MemoryFileSystem::State> state_;
    std::shared_ptr<MemoryFileSystem::Node> node_;
    std::string path_;
    bool writable_;
};

}  // namespace

MemoryFileSystem::MemoryFileSystem() : state_(std::make_shared<State>()) {}
MemoryFileSystem::~MemoryFileSystem() = default;

std::unique_ptr<File> MemoryFileSystem::open(const std::string& path, OpenMode mode) {
    auto key = normal(path);
    state_->count(key);
    if (deniedAt(state_->denied, parentOf(key)))
        throw EngineError(Fault::OpenFailed, {.file = path, .systemError = EACCES});
    auto it = state_->files.find(key);
    if (mode == OpenMode::CreateNew) {
        if (it != state_->files.end()) throw EngineError(Fault::FileExists, {.file = path});
        if (!state_->directories.count(parentOf(key)))
            throw EngineError(Fault::DirectoryNotFound, {.file = path});
        it = state_->files.emplace(key, state_->newNode()).first;
    } else if (it == state_->files.end()) {
        throw EngineError(Fault::FileNotFound, {.file = path});
    } else if (it->second->readOnly && mode != OpenMode::ReadOnly) {
        throw EngineError(Fault::OpenFailed, {.file = path, .systemError = EACCES});
    }
    return std::make_unique<MemoryFile>(state_, it->second, path, mode != OpenMode::ReadOnly);
}

bool MemoryFileSystem::exists(const std::string& path) {
    auto key = normal(path);
    if (deniedAt(state_->denied, parentOf(key))) return false;
    return state_->files.count(key) || state_->directories.count(key);
}

bool MemoryFileSystem::isDirectory(const std::string& path) {
    return !deniedAt(state_->denied, parentOf(path)) && state_->directories.count(normal(path)) > 0;
}

bool MemoryFileSystem::mayLookInto(const std::string& directory) {
    return !deniedAt(state_->denied, directory);
}

void MemoryFileSystem::makeReadOnly(const std::string& path) {
    auto it = state_->files.find(normal(path));
    if (it != state_->files.end()) it->second->readOnly = true;
}

void MemoryFileSystem::denyAccess(const std::string& directory) {
    state_->denied.insert(normal(directory));
}

std::vector<std::string> MemoryFileSystem::list(const std::string& directory) {
    auto dir = normal(directory);
    std::vector<std::string> names;
    if (deniedAt(state_->denied, dir)) return names;
    for (const auto& [path, node] : state_->files)
        if (parentOf(path) == dir) names.push_back(fileName(path));
    for (const auto& path : state_->directories)
        if (path != dir && path != "." && !path.empty() && parentOf(path) == dir)
            names.push_back(fileName(path));
    return names;
}

void MemoryFileSystem::createDirectories(const std::string& path) {
    // Up to the root ("/", "p:\"), which is its own parent.
    for (auto p = toPath(normal(path)); !p.empty() && p != ".";) {
        state_->directories.insert(fromPath(p));
        if (p.parent_path() == p) break;
        p = p.parent_path();
    }
}

// As on Windows, a file that a handle has open is neither replaced nor moved nor deleted.
void MemoryFileSystem::rename(const std::string& from, const std::string& to) {
    state_->count(normal(to));
    auto it = state_->files.find(normal(from));
    if (it == state_->files.end()) throw EngineError(Fault::FileNotFound, {.file = from});
    if (it->second->handles > 0) throw EngineError(Fault::FileInUse, {.file = from});
    if (auto target = state_->files.find(normal(to));
        target != state_->files.end() && target->second->handles > 0)
        throw EngineError(Fault::FileInUse, {.file = to});
    auto node = it->second;
    state_->files.erase(it);
    state_->files[normal(to)] = node;
}

void MemoryFileSystem::remove(const std::string& path) {
    auto it = state_->files.find(normal(path));
    if (it == state_->files.end()) return;
    if (it->second->handles > 0) throw EngineError(Fault::FileInUse, {.file = path});
    state_->files.erase(it);
}

std::optional<FileIdentity> MemoryFileSystem::identity(const std::string& path) {
    auto it = state_->files.find(normal(path));
    if (it == state_->files.end()) return std::nullopt;
    return FileIdentity{0, it->second->id};
}

void MemoryFileSystem::put(const std::string& path, std::vector<std::uint8_t> bytes) {
    createDirectories(parentOf(path));
    auto node = state_->newNode();
    node->data = bytes;
    node->synced = std::move(bytes);
    node->unsynced.clear();
    state_->files[normal(path)] = node;
}

std::vector<std::uint8_t> MemoryFileSystem::contents(const std::string& path) const {
    auto it = state_->files.find(normal(path));
    return it == state_->files.end() ? std::vector<std::uint8_t>{} : it->second->data;
}

void MemoryFileSystem::failOnCall(std::uint64_t n) {
    state_->failPath.clear();
    state_->failAfter = false;
    state_->failing = false;
    state_->failAt = n == 0 ? 0 : state_->calls + n;
}

void MemoryFileSystem::failOnCallTo(const std::string& path, std::uint64_t n, bool andAfter) {
    state_->failPath = normal(path);
    state_->pathCalls = 0;
    state_->failAfter = andAfter;
    state_->failing = false;
    state_->failAt = n;
}

void MemoryFileSystem::failOnWrite(std::uint64_t n, WriteFault fault, bool andAfter) {
    state_->writeCalls = 0;
    state_->failWriteAt = n;
    state_->writeFault = fault;
    state_->failWritesAfter = andAfter;
    state_->failingWrites = false;
}

std::uint64_t MemoryFileSystem::writeCalls() const { return state_->writeCalls; }
std::uint64_t MemoryFileSystem::calls() const { return state_->calls; }
void MemoryFileSystem::resetCalls() {
    state_->calls = 0;
    state_->failAt = 0;
    state_->failPath.clear();
    state_->failing = false;
}

void MemoryFileSystem::loseUnsyncedWrites() {
    for (auto& [path, node] : state_->files) {
        node->data = node->synced;
        node->unsynced.clear();
        node->truncated = false;
        node->locks.clear();
    }
}

namespace {
// What a power loss leaves of one file: its synced bytes with the unsynced writes on top, in
// order, each as `survive(i, bytes)` gives it back (nullopt: the write never reached the disk).
// A truncation since the last sync loses every write after it.
template <class Node, class Survive>
void settleAfterPowerLoss(Node& node, Survive survive) {
    std::vector<std::uint8_t> data = node.synced;
    if (!node.truncated) {
        for (std::size_t i = 0; i < node.unsynced.size(); ++i) {
            const auto& w = node.unsynced[i];
            const std::optional<std::vector<std::uint8_t>> bytes = survive(i, w.bytes);
            if (!bytes) continue;
            if (data.size() < w.offset + bytes->size()) data.resize(w.offset + bytes->size(), 0);
            std::copy(bytes->begin(), bytes->end(),
                      data.begin() + static_cast<std::ptrdiff_t>(w.offset));
        }
    }
    node.data = data;
    node.synced = std::move(data);
    node.unsynced.clear();
    node.truncated = false;
    node.locks.clear();
}
}  // namespace

void MemoryFileSystem::loseUnsyncedWritesTearingTheLast(Tear tear) {
    for (auto& [path, node] : state_->files) {
        const std::size_t last = node->unsynced.size();
        settleAfterPowerLoss(*node, [&](std::size_t i, std::vector<std::uint8_t> bytes) {
            if (i + 1 == last) {
                if (tear == Tear::Prefix) {
                    bytes.resize(bytes.size() / 2);
                } else if (bytes.size() > 512) {
                    const std::size_t from = bytes.size() - 512;
                    for (std::size_t b = from; b < bytes.size(); ++b)
                        bytes[b] = static_cast<std::uint8_t>(0xA5 ^ (b * 131));
                }
            }
            return std::optional(std::move(bytes));
        });
    }
}

void MemoryFileSystem::loseSomeUnsyncedWrites(std::uint64_t keep) {
    for (auto& [path, node] : state_->files) {
        settleAfterPowerLoss(*node, [&](std::size_t i, const std::vector<std::uint8_t>& bytes) {
            if (((keep >> (i % 64)) & 1) == 0) return std::optional<std::vector<std::uint8_t>>();
            return std::optional(bytes);
        });
    }
}

}  // namespace tavrin::engine
