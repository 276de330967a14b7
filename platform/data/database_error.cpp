#include "platform/data/database_error.h"

namespace tavrin::platform {

EDatabaseError::EDatabaseError(const QString& message, std::optional<engine::ErrorKind> engineKind)
    : std::runtime_error(message.toStdString()), message_(message), engineKind_(engineKind) {}

EDatabaseError::EDatabaseError(const engine::EngineError& error)
    : EDatabaseError(QString::fromStdString(error.what()), error.kind()) {
    engineFault_ = error.fault();
    engineFile_ = error.file();
    engineError_ = std::make_shared<const engine::EngineError>(error);
}

EDatabaseError::EDatabaseError(const QString& message, const EDatabaseError& same)
    : EDatabaseError(message, same.engineKind_) {
    engineFault_ = same.engineFault_;
    engineFile_ = same.engineFile_;
}

QString EDatabaseError::MessageWith(const engine::Cures& cures) const {
    if (!engineError_) return message_;
    return QString::fromStdString(engineError_->said(cures));
}

EConvertError::EConvertError(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

}  // namespace tavrin::platform
