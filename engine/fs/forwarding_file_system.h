// A File and a FileSystem that pass every call on to another one. A wrapper that counts, delays or
// breaks a few calls derives from these and overrides only those; every other call, the identity
// checks of a replaced file among them, still reaches the system below. Each call of File and
// FileSystem is pure, so a call added there does not build until it is forwarded here.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "engine/fs/file.h"

namespace tavrin::engine {

class ForwardingFile : public File {
public:
    explicit ForwardingFile(std::unique_ptr<File> inner) : inner_(std::move(inner)) {}

    std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
        return inner_->readAt(offset, out);
    }
    void writeAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
        inner_->writeAt(offset, data);
    }
    void sync() override { inner_->sync(); }
    std::uint64_t size() override { return inner_->size(); }
    void truncate(std::uint64_t size) override { inner_->truncate(size); }
    bool tryLock(std::uint64_t offset, std::uint64_t length, LockKind kind) override {
        return inner_->tryLock(offset, length, kind);
    }
    void unlock(std::uint64_t offset, std::uint64_t length) override {
        inner_->unlock(offset, length);
    }
    void downgradeLock(std::uint64_t offset, std::uint64_t length) override {
        inner_->downgradeLock(offset, length);
    }
    const std::string& path() const override { return inner_->path(); }
    std::optional<FileIdentity> identity() override { return inner_->identity(); }

protected:
    File& inner() { return *inner_; }

private:
    std::unique_ptr<File> inner_;
};

class ForwardingFileSystem : public FileSystem {
public:
    explicit ForwardingFileSystem(FileSystem& inner) : inner_(inner) {}

    std::unique_ptr<File> open(const std::string& path, OpenMode mode) override {
        return inner_.open(path, mode);
    }
    bool exists(const std::string& path) override { return inner_.exists(path); }
    bool isDirectory(const std::string& path) override { return inner_.isDirectory(path); }
    bool mayLookInto(const std::string& directory) override {
        return inner_.mayLookInto(directory);
    }
    std::vector<std::string> list(const std::string& directory) override {
        return inner_.list(directory);
    }
    void createDirectories(const std::string& path) override { inner_.createDirectories(path); }
    void rename(const std::string& from, const std::string& to) override {
        inner_.rename(from, to);
    }
    void remove(const std::string& path) override { inner_.remove(path); }
    std::string resolveLinks(const std::string& path) override {
        return inner_.resolveLinks(path);
    }
    void copyOwnership(const std::string& from, const std::string& to) override {
        inner_.copyOwnership(from, to);
    }
    void syncDirectory(const std::string& directory) override {
        inner_.syncDirectory(directory);
    }
    std::optional<FileIdentity> identity(const std::string& path) override {
        return inner_.identity(path);
    }

protected:
    FileSystem& inner() { return inner_; }

private:
    FileSystem& inner_;
};

}  // namespace tavrin::engine
