#include "tools/log_reader.h"

#include "log/feed_export.h"

namespace tavrin::tools {

std::unique_ptr<log::FeedLog> openLogForReading(const std::string& dir) {
    auto feedLog = std::make_unique<log::FeedLog>();
    feedLog->fortable.SetReadOnly(true);
    feedLog->fortable.SetDatabaseName(QString::fromStdString(dir));
    feedLog->fortable.Open();
    return feedLog;
}

void throwTankNotANumber(const log::FeedLog& feedLog) {
    throw platform::EConvertError(
        QStringLiteral("Kar nr. «%1» i raden fra %2 er ikke et tall, så et kar kan ikke velges "
                       "i denne perioden.")
            .arg(feedLog.fortableKARNR.AsString(), log::exportText(feedLog.fortableDATO)));
}

}  // namespace tavrin::tools
