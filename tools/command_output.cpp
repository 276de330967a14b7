#include "tools/command_output.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/error.h"
#include "engine/fs/file.h"
#include "engine/fs/path.h"
#include "log/feed_log.h"
#include "log/feed_log_file.h"

namespace tavrin::tools {

namespace {

namespace fs = std::filesystem;

bool sameName(std::string a, std::string b) {
    auto lower = [](std::string& s) {
        for (char& c : s) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    lower(a);
    lower(b);
    return a == b;
}

bool isLogFileName(const fs::path& path) {
    const std::string name = engine::fromPath(path.filename());
    return sameName(name, log::kTableName) || sameName(name, log::kIndexFileName);
}

// Whether path is for.dbf or for.mdx of logDir, in any case of the names (on a file system that
// ignores case, FOR.DBF is the log), or another name of one of them.
bool isLogFile(const fs::path& path, const std::string& logDir) {
    std::error_code ec;
    const fs::path dir = engine::toPath(logDir.empty() ? "." : logDir);
    const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
    if (isLogFileName(path) && fs::equivalent(parent, dir, ec)) return true;
    if (!fs::exists(path, ec)) return false;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (isLogFileName(entry.path()) && fs::equivalent(entry.path(), path, ec)) return true;
    return false;
}

}  // namespace

CommandOutput::CommandOutput(const std::optional<std::string>& path, const std::string& logDir)
    : shown_(path.value_or("")) {
    if (!path) return;
    if (isLogFile(engine::toPath(*path), logDir))
        throw engine::EngineError(engine::ErrorKind::InvalidValue, *path,
                                  "Loggens egne filer kan ikke skrives over.");
    std::error_code ec;
    const fs::file_status status = fs::status(engine::toPath(*path), ec);
    if (fs::is_directory(status))
        throw engine::EngineError(engine::ErrorKind::InvalidValue, *path,
                                  "Dette er en mappe; oppgi navnet på en fil.");
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        // A device or a pipe (/dev/null, a FIFO a program reads from): a file put in its place
        // by a rename would replace it for everyone, so the text goes into it as it is.
        device_ = std::make_unique<QFile>(QString::fromStdString(*path));
        if (!device_->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) fail();
        return;
    }
    file_ = std::make_unique<QSaveFile>(QString::fromStdString(*path));
    if (!file_->open(QIODevice::WriteOnly)) fail();
}

CommandOutput::~CommandOutput() {
    if (file_) file_->cancelWriting();
}

void CommandOutput::write(const QByteArray& piece) {
    if (piece.isEmpty()) return;
    if (file_ || device_) {
        QIODevice& out = file_ ? static_cast<QIODevice&>(*file_) : *device_;
        if (out.write(piece) != piece.size()) fail();
    } else if (std::fwrite(piece.constData(), 1, piece.size(), stdout) !=
               static_cast<std::size_t>(piece.size())) {
        fail();
    }
}

void CommandOutput::commit() {
    if (device_) {
        if (!device_->flush()) fail();
        device_->close();
        device_.reset();
        return;
    }
    if (file_ ? !file_->commit() : std::fflush(stdout) != 0) fail();
    if (file_) {
        // The new name is durable only once its folder is.
        const fs::path parent = fs::path(shown_).parent_path();
        engine::realFileSystem().syncDirectory(parent.string());
    }
    file_.reset();
}

void CommandOutput::fail() const {
    const bool named = file_ || device_;
    throw engine::EngineError(engine::ErrorKind::Io, named ? shown_ : "",
                              named ? "Kunne ikke skrive filen." : "Kunne ikke skrive utdata.");
}

}  // namespace tavrin::tools
