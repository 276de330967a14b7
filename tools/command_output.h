// Where a command's text or picture goes: standard output, or the file given with --out. A file
// is written aside and put in its place only when it is complete, so a command that fails leaves
// an older file of that name as it was. A name that is there and no file (a device, a pipe) is
// written into as it is, never replaced. The log's own files (for.dbf, for.mdx) are never a
// command's output.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <memory>
#include <optional>
#include <string>

namespace tavrin::tools {

class CommandOutput {
public:
    // Without a path, standard output. EngineError when the path is one of the log's files in
    // logDir, a folder, or cannot be opened.
    CommandOutput(const std::optional<std::string>& path, const std::string& logDir);
    CommandOutput(const CommandOutput&) = delete;
    CommandOutput& operator=(const CommandOutput&) = delete;
    ~CommandOutput();  // without commit(), a file is dropped

    void write(const QByteArray& piece);  // EngineError (Io) when it cannot be written
    void commit();                        // the file in place, or standard output flushed

private:
    [[noreturn]] void fail() const;

    std::string shown_;                // the name in errors
    std::unique_ptr<QSaveFile> file_;  // null: standard output, or a device or a pipe
    std::unique_ptr<QFile> device_;    // a name that is no file, written into as it is
};

}  // namespace tavrin::tools
