#include "tools/log_reader.h"

#include "engine/fs/path.h"
#include "log/feed_export.h"
#include "log/log_error_text.h"
#include "tools/feeding_log_file.h"

namespace tavrin::tools {

std::unique_ptr<log::FeedLog> openLogForReading(const std::string& where, bool fileAllowed) {
    auto feedLog = std::make_unique<log::FeedLog>();
    platform::TTable& fortable = feedLog->fortable;
    fortable.SetReadOnly(true);
    engine::FileSystem& fs = engine::realFileSystem();
    if (fileAllowed && fs.exists(where) && !fs.isDirectory(where)) {
        const std::string table = findFeedingLog(fs, where, true);  // a .dbf file, or refused
        fortable.SetTableName(QString::fromStdString(engine::fileName(table)));
        feedLog->openIn(QString::fromStdString(engine::parentPath(table)));
    } else {
        feedLog->openIn(QString::fromStdString(where));
    }
    return feedLog;
}

void throwTableError(const log::FeedLog& feedLog, const platform::EDatabaseError& error) {
    const platform::TTable& fortable = feedLog.fortable;
    log::throwLogError(error, log::FeedLog::shownFolder(fortable.DatabaseName()),
                       fortable.TableName());
}

void throwTankNotANumber(const log::FeedLog& feedLog) {
    throw platform::EConvertError(
        QStringLiteral("Kar nr. «%1» i posten fra %2 er ikke et tall, så et kar kan ikke velges "
                       "i denne perioden.")
            .arg(feedLog.fortableKARNR.AsString(), log::exportText(feedLog.fortableDATO)));
}

}  // namespace tavrin::tools
