#include "bench/counting_file_system.h"

#include <algorithm>
#include <filesystem>

#include "engine/fs/ascii.h"

namespace tavrin::bench {

namespace {

std::string lowerName(const std::string& path) {
    std::filesystem::path p(path);
    if (!p.has_filename()) p = p.parent_path();  // a folder written with its separator
    return engine::asciiLower(p.filename().string());
}

}  // namespace

class CountingFile final : public engine::ForwardingFile {
public:
    CountingFile(std::unique_ptr<engine::File> inner, std::shared_ptr<FileCalls> count,
                 const CountingFileSystem& fs)
        : ForwardingFile(std::move(inner)), count_(std::move(count)), fs_(fs) {}

    std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
        ++count_->reads.calls;
        fs_.wait(CountingFileSystem::kCall);
        count_->reads.bytes += out.size();
        count_->reads.largest = std::max<std::uint64_t>(count_->reads.largest, out.size());
        return inner().readAt(offset, out);
    }
    void writeAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
        ++count_->writes;
        fs_.wait(CountingFileSystem::kCall);
        inner().writeAt(offset, data);
    }
    void sync() override {
        ++count_->syncs;
        fs_.wait(CountingFileSystem::kFlush);
        inner().sync();
    }
    std::uint64_t size() override {
        ++count_->others;
        fs_.wait(CountingFileSystem::kCall);
        return inner().size();
    }
    void truncate(std::uint64_t size) override {
        ++count_->others;
        fs_.wait(CountingFileSystem::kCall);
        inner().truncate(size);
    }
    bool tryLock(std::uint64_t offset, std::uint64_t length, engine::LockKind kind) override {
        ++count_->locks;
        fs_.wait(CountingFileSystem::kCall);
        return inner().tryLock(offset, length, kind);
    }
    void unlock(std::uint64_t offset, std::uint64_t length) override {
        ++count_->locks;
        fs_.wait(CountingFileSystem::kCall);
        inner().unlock(offset, length);
    }
    void downgradeLock(std::uint64_t offset, std::uint64_t length) override {
        ++count_->locks;
        fs_.wait(CountingFileSystem::kCall);
        inner().downgradeLock(offset, length);
    }
    std::optional<engine::FileIdentity> identity() override {
        ++count_->others;
        fs_.wait(CountingFileSystem::kCall);
        return inner().identity();
    }

private:
    std::shared_ptr<FileCalls> count_;
    const CountingFileSystem& fs_;
};

FileCalls& FileCalls::operator+=(const FileCalls& o) {
    opens += o.opens;
    reads.calls += o.reads.calls;
    reads.bytes += o.reads.bytes;
    reads.largest = std::max(reads.largest, o.reads.largest);
    writes += o.writes;
    syncs += o.syncs;
    locks += o.locks;
    others += o.others;
    lookups += o.lookups;
    return *this;
}

void CountingFileSystem::wait(std::chrono::microseconds howLong) const {
    if (!network_) return;
    const auto until = std::chrono::steady_clock::now() + howLong;
    while (std::chrono::steady_clock::now() < until) {
    }
}

void CountingFileSystem::lookup(const std::string& path) {
    ++countOf(path)->lookups;
    wait(kCall);
}

std::shared_ptr<FileCalls> CountingFileSystem::countOf(const std::string& path) {
    auto& count = counts_[lowerName(path)];
    if (!count) count = std::make_shared<FileCalls>();
    return count;
}

std::unique_ptr<engine::File> CountingFileSystem::open(const std::string& path,
                                                       engine::OpenMode mode) {
    auto count = countOf(path);
    ++count->opens;
    wait(kCall);
    return std::make_unique<CountingFile>(inner().open(path, mode), std::move(count), *this);
}

bool CountingFileSystem::exists(const std::string& path) {
    lookup(path);
    return inner().exists(path);
}

bool CountingFileSystem::isDirectory(const std::string& path) {
    lookup(path);
    return inner().isDirectory(path);
}

bool CountingFileSystem::mayLookInto(const std::string& directory) {
    lookup(directory);
    return inner().mayLookInto(directory);
}

std::vector<std::string> CountingFileSystem::list(const std::string& directory) {
    lookup(directory);
    return inner().list(directory);
}

void CountingFileSystem::createDirectories(const std::string& path) {
    lookup(path);
    inner().createDirectories(path);
}

void CountingFileSystem::rename(const std::string& from, const std::string& to) {
    lookup(to);
    inner().rename(from, to);
}

void CountingFileSystem::remove(const std::string& path) {
    lookup(path);
    inner().remove(path);
}

std::string CountingFileSystem::resolveLinks(const std::string& path) {
    lookup(path);
    return inner().resolveLinks(path);
}

void CountingFileSystem::copyOwnership(const std::string& from, const std::string& to) {
    lookup(to);
    inner().copyOwnership(from, to);
}

void CountingFileSystem::syncDirectory(const std::string& directory) {
    ++countOf(directory)->syncs;
    wait(kFlush);
    inner().syncDirectory(directory);
}

std::optional<engine::FileIdentity> CountingFileSystem::identity(const std::string& path) {
    lookup(path);
    return inner().identity(path);
}

FileCalls CountingFileSystem::calls(const std::string& name) const {
    auto it = counts_.find(lowerName(name));
    return it == counts_.end() ? FileCalls{} : *it->second;
}

FileCalls CountingFileSystem::total() const {
    FileCalls all;
    for (const auto& [name, count] : counts_) all += *count;
    return all;
}

}  // namespace tavrin::bench
