// The one error type of the table engine. Every failure of a read, a write, a lock or a decode
// is thrown as an EngineError with a kind, the file it concerns and a short Norwegian sentence,
// so that the application's error report can show what() as it stands.
#pragma once

#include <stdexcept>
#include <string>

namespace tavrin::engine {

enum class ErrorKind {
    NotFound,      // a file, a field or a tag is not there
    Corrupt,       // the bytes of a file do not make sense
    Io,            // the operating system refused a read, a write or a sync
    Locked,        // another user holds the lock
    InvalidValue,  // a value does not fit its field
    Unsupported,   // a file we can read but must not write, or a feature we lack
};

class EngineError : public std::runtime_error {
public:
    // message is a Norwegian sentence; what() is "<file name>: <message>" when a file is given.
    EngineError(ErrorKind kind, std::string file, const std::string& message);

    ErrorKind kind() const noexcept { return kind_; }
    const std::string& file() const noexcept { return file_; }
    const std::string& message() const noexcept { return message_; }

private:
    ErrorKind kind_;
    std::string file_;
    std::string message_;
};

}  // namespace tavrin::engine
