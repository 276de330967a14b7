// The one error type of the table engine. Every failure of a read, a write, a lock or a decode
// is thrown as an EngineError naming what went wrong (a Fault, and with it a coarse ErrorKind)
// and the facts that go with it (the file, the tag, the record, the field, the bytes found).
// The short Norwegian sentence the user sees is made from these in one place (each fault's words
// in engine/faults.def, the making in engine/error_text.cpp), so that the application's error
// report can show what() as it stands, or said() with the commands it names to mend a table,
// while code and tests tell faults apart by fault() and kind(), never by their text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavrin::engine {

enum class ErrorKind {
    NotFound,      // a file, a field or a tag is not there
    Corrupt,       // the bytes of a file do not make sense
    Io,            // the operating system refused a read, a write or a sync
    Locked,        // another user holds the lock
    InvalidValue,  // a value does not fit its field
    Unsupported,   // a file we can read but must not write, or a feature we lack
};

// Every distinct fault the engine reports, named once in engine/faults.def with its kind
// (faultKind), its sentence (faultText) and the facts the sentence is made from.
enum class Fault {
#define TAVRIN_FAULT(name, ...) name,
#include "engine/faults.def"
#undef TAVRIN_FAULT
};
inline constexpr std::size_t kFaultCount = 0
#define TAVRIN_FAULT(...) +1
#include "engine/faults.def"
#undef TAVRIN_FAULT
    ;
inline constexpr Fault kLastFault = static_cast<Fault>(kFaultCount - 1);

class EngineError;

// What a fault concerns. Each fault uses the members its sentence names (engine/faults.def); the
// rest stay empty.
struct ErrorFacts {
    std::string file{};                     // the path; what() names its file name
    std::string tag{};                      // an index tag
    std::string field{};                    // a field name
    std::optional<std::uint32_t> record{};  // a record number (1-based)
    std::optional<std::uint32_t> page{};    // an index page
    std::optional<std::uint64_t> value{};   // the number found: a count, a length, a byte
    std::optional<std::uint64_t> limit{};   // the number it should be, or at most
    std::vector<std::uint8_t> bytes{};      // raw bytes found
    std::string detail{};                   // text found: an expression, a character, a type
    int systemError = 0;                    // errno of a refused system call
    bool tableReadOnly = false;             // the fault leaves the table to be read only: say so
    bool tagWalk = false;  // damage met walking the tag: name the tag first, say to rebuild
    std::shared_ptr<const EngineError> cause{};  // the fault this one follows from
};

// The commands that mend a table, in the words of the program that shows the sentence: the one
// that builds its index again and the one that reads it through. The engine names none itself: a
// part of a sentence that names a command not given is left out.
struct Cures {
    std::string reindex{};
    std::string check{};
};

ErrorKind faultKind(Fault fault);
// The sentence for a fault, without the file name (engine/error_text.cpp).
std::string faultText(Fault fault, const ErrorFacts& facts, const Cures& cures = {});
// The places a check names before what it found there: a tag of the index ("Taggen «DATO»"), or
// the index's chain of free blocks.
std::string tagPlace(const std::string& tag);
std::string freeChainPlace();
// A fault said after the place it was found in, for the lines of a check ("Taggen «DATO»: "
// before it): damage to an index is said without naming the index or the tag.
std::string faultTextAt(const std::string& place, Fault fault, const ErrorFacts& facts,
                        const Cures& cures = {});
// An error met there, as its own sentence.
std::string faultTextAt(const std::string& place, const EngineError& error,
                        const Cures& cures = {});

class EngineError : public std::runtime_error {
public:
    EngineError(Fault fault, ErrorFacts facts);
    // A fault of a layer above the engine, given as its sentence (Fault::Other).
    // message is a Norwegian sentence; what() is "<file name>: <message>" when a file is given.
    EngineError(ErrorKind kind, std::string file, const std::string& message);

    ErrorKind kind() const noexcept { return kind_; }
    Fault fault() const noexcept { return fault_; }
    const ErrorFacts& facts() const noexcept { return facts_; }
    const std::string& file() const noexcept { return facts_.file; }
    // The sentence without the file name, naming no command that mends the table.
    const std::string& message() const noexcept { return message_; }
    // The same naming the commands given, and as what() with them.
    std::string message(const Cures& cures) const;
    std::string said(const Cures& cures) const;

private:
    EngineError(ErrorKind kind, Fault fault, ErrorFacts&& facts, std::string message);

    ErrorKind kind_;
    Fault fault_;
    ErrorFacts facts_;
    std::string message_;
};

}  // namespace tavrin::engine
