#include "engine/error.h"

#include <filesystem>

namespace tavrin::engine {

namespace {
std::string compose(const std::string& file, const std::string& message) {
    if (file.empty()) return message;
    return std::filesystem::path(file).filename().string() + ": " + message;
}
}  // namespace

EngineError::EngineError(ErrorKind kind, std::string file, const std::string& message)
    : std::runtime_error(compose(file, message)),
      kind_(kind),
      file_(std::move(file)),
      message_(message) {}

}  // namespace tavrin::engine
