// The two errors of the dataset layer. EDatabaseError: an operation the table refuses (wrong
// state, closed table, open and binding failures, and every engine error, whose sentence it
// keeps). EConvertError: a typed text that is not a date or a number. Both carry one short
// Norwegian sentence, which what() returns in UTF-8 for the application's error report. An engine
// error's sentence names no command that mends the table: the program that shows it says its own
// (MessageWith).
#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/error.h"

namespace tavrin::platform {

class EDatabaseError : public std::runtime_error {
public:
    explicit EDatabaseError(const QString& message,
                            std::optional<engine::ErrorKind> engineKind = std::nullopt);
    // Keeps the engine's text (file name and sentence) and its kind.
    explicit EDatabaseError(const engine::EngineError& error);
    // The same error told in other words: its engine kind, fault and file kept.
    EDatabaseError(const QString& message, const EDatabaseError& same);

    const QString& Message() const noexcept { return message_; }
    // The message naming the commands given, where the engine's sentence has room for them (the
    // error told in other words is said as it stands).
    QString MessageWith(const engine::Cures& cures) const;
    // The engine's kind when the error came from the table engine.
    std::optional<engine::ErrorKind> EngineKind() const noexcept { return engineKind_; }
    // The engine's fault when the error came from the table engine.
    std::optional<engine::Fault> EngineFault() const noexcept { return engineFault_; }
    // The file the table engine named (its path), when the error came from it.
    const std::string& EngineFile() const noexcept { return engineFile_; }

private:
    QString message_;
    std::optional<engine::ErrorKind> engineKind_;
    std::optional<engine::Fault> engineFault_;
    std::string engineFile_;
    std::shared_ptr<const engine::EngineError> engineError_;  // as the engine raised it
};

// Open found no table to open: the directory cannot be reached or is not there, or it holds no
// file of the table's name. Every other failure of Open (a directory this user may not look into,
// a table there that is locked, damaged or lacks a field or its index) is a plain EDatabaseError.
class ETableNotFound : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

// Runs an engine call and turns its errors into the dataset's.
template <class F>
auto engineCall(F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const engine::EngineError& e) {
        throw EDatabaseError(e);
    }
}

class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const QString& message);
    const QString& Message() const noexcept { return message_; }
    // The message naming the commands given, where the engine's sentence has room for them (the
    // error told in other words is said as it stands).
    QString MessageWith(const engine::Cures& cures) const;

private:
    QString message_;
};

// The texts of the errors the table raises itself.
inline constexpr char kNotEditingMessage[] =
    "Tabellen er ikke i redigerings- eller innsettingsmodus.";
inline constexpr char kClosedMessage[] = "Kan ikke utføre dette på en lukket tabell.";
inline constexpr char kEmptyMessage[] = "Kan ikke utføre dette på en tom tabell.";
inline constexpr char kOpenMessage[] = "Kan ikke utføre dette på en åpen tabell.";
inline constexpr char kReadOnlyMessage[] = "Tabellen er åpnet bare for lesing.";

}  // namespace tavrin::platform
