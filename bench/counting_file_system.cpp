#include "bench/counting_file_system.h"

#include <algorithm>
#include <filesystem>

#include "engine/fs/ascii.h"

namespace tavrin::bench {

namespace {

std::string lowerName(const std::string& path) {
    return engine::asciiLower(std::filesystem::path(path).filename().string());
}

class CountingFile final : public engine::ForwardingFile {
public:
    CountingFile(std::unique_ptr<engine::File> inner, std::shared_ptr<FileCalls> count)
        : ForwardingFile(std::move(inner)), count_(std::move(count)) {}

    std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
        ++count_->reads.calls;
        count_->reads.bytes += out.size();
        count_->reads.largest = std::max<std::uint64_t>(count_->reads.largest, out.size());
        return inner().readAt(offset, out);
    }
    void writeAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
        ++count_->writes;
        inner().writeAt(offset, data);
    }
    void sync() override {
        ++count_->syncs;
        inner().sync();
    }
    std::uint64_t size() override {
        ++count_->others;
        return inner().size();
    }
    void truncate(std::uint64_t size) override {
        ++count_->others;
        inner().truncate(size);
    }
    bool tryLock(std::uint64_t offset, std::uint64_t length, engine::LockKind kind) override {
        ++count_->locks;
        return inner().tryLock(offset, length, kind);
    }
    void unlock(std::uint64_t offset, std::uint64_t length) override {
        ++count_->locks;
        inner().unlock(offset, length);
    }
    void downgradeLock(std::uint64_t offset, std::uint64_t length) override {
        ++count_->locks;
        inner().downgradeLock(offset, length);
    }

private:
    std::shared_ptr<FileCalls> count_;
};

}  // namespace

std::shared_ptr<FileCalls> CountingFileSystem::countOf(const std::string& path) {
    auto& count = counts_[lowerName(path)];
    if (!count) count = std::make_shared<FileCalls>();
    return count;
}

std::unique_ptr<engine::File> CountingFileSystem::open(const std::string& path,
                                                       engine::OpenMode mode) {
    auto count = countOf(path);
    ++count->opens;
    return std::make_unique<CountingFile>(inner().open(path, mode), std::move(count));
}

FileCalls CountingFileSystem::calls(const std::string& name) const {
    auto it = counts_.find(lowerName(name));
    return it == counts_.end() ? FileCalls{} : *it->second;
}

}  // namespace tavrin::bench
