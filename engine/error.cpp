/*
 * Builds an EngineError so that what() is fixed when it is thrown, while message(cures) and
 * said(cures) make the sentence again from the kept facts. Both public constructors end in the
 * private one, which puts the file name before the sentence.
 */
#include "engine/error.h"

#include "engine/fs/path.h"

namespace tavrin::engine {

namespace {
std::string compose(const std::string& file, const std::string& message) {
    if (file.empty()) return message;
    return fileName(file) + ": " + message;
}

ErrorFacts withText(std::string file, const std::string& message) {
    ErrorFacts facts;
    facts.file = std::move(file);
    facts.detail = message;
    return facts;
}
}  // namespace

// The facts are bound by reference until the last constructor moves them, after the sentence
// is made from them.
EngineError::EngineError(Fault fault, ErrorFacts facts)
    : EngineError(faultKind(fault), fault, std::move(facts), faultText(fault, facts)) {}

EngineError::EngineError(ErrorKind kind, std::string file, const std::string& message)
    : EngineError(kind, Fault::Other, withText(std::move(file), message), message) {}

// The base is initialised before the members, so compose reads facts.file and message before they
// are moved from.
EngineError::EngineError(ErrorKind kind, Fault fault, ErrorFacts&& facts, std::string message)
    : std::runtime_error(compose(facts.file, message)),
      kind_(kind),
      fault_(fault),
      facts_(std::move(facts)),
      message_(std::move(message)) {}

std::string EngineError::message(const Cures& cures) const {
    // A Fault::Other sentence came ready made, so cures cannot change it.
    if (fault_ == Fault::Other) return message_;
    return faultText(fault_, facts_, cures);
}

std::string EngineError::said(const Cures& cures) const {
    return compose(facts_.file, message(cures));
}

}  // namespace tavrin::engine
