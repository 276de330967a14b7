#include "bench/counting_file_system.h"

#include <algorithm>
#include <filesystem>

#include "engine/fs/ascii.h"

namespace tavrin::bench {

namespace {

std::string lowerName(const std::string& path) {
    return engine::asciiLower(std::filesystem::path(path).filename().string());
}

class CountingFile final : public engine::File {
public:
    CountingFile(std::unique_ptr<engine::File> inner, std::shared_ptr<ReadCount> count)
        : inner_(std::move(inner)), count_(std::move(count)) {}

    std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
        ++count_->calls;
        count_->bytes += out.size();
        count_->largest = std::max<std::uint64_t>(count_->largest, out.size());
        return inner_->readAt(offset, out);
    }
    void writeAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
        inner_->writeAt(offset, data);
    }
    void sync() override { inner_->sync(); }
    std::uint64_t size() override { return inner_->size(); }
    void truncate(std::uint64_t size) override { inner_->truncate(size); }
    bool tryLock(std::uint64_t offset, std::uint64_t length, engine::LockKind kind) override {
        return inner_->tryLock(offset, length, kind);
    }
    void unlock(std::uint64_t offset, std::uint64_t length) override {
        inner_->unlock(offset, length);
    }
    void downgradeLock(std::uint64_t offset, std::uint64_t length) override {
        inner_->downgradeLock(offset, length);
    }
    const std::string& path() const override { return inner_->path(); }

private:
    std::unique_ptr<engine::File> inner_;
    std::shared_ptr<ReadCount> count_;
};

}  // namespace

std::unique_ptr<engine::File> CountingFileSystem::open(const std::string& path,
                                                       engine::OpenMode mode) {
    auto& count = counts_[lowerName(path)];
    if (!count) count = std::make_shared<ReadCount>();
    return std::make_unique<CountingFile>(inner_.open(path, mode), count);
}

ReadCount CountingFileSystem::reads(const std::string& name) const {
    auto it = counts_.find(lowerName(name));
    return it == counts_.end() ? ReadCount{} : *it->second;
}

}  // namespace tavrin::bench
