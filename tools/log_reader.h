// The log as the reading commands open it: fortable on MAPPE/for.dbf, read-only, so that nothing
// they do can change the log; it fails as the program does when the log is missing or damaged.
// Where a command allows it, `where` may also name a .dbf file (a backup) to be read as the log.
// A scan with a tank filter that meets a KARNR that is not a number stops on that row, as the
// feed sum does; scanLog names the row in the error. Errors of the table name the log's folder
// and say what to do, as they do when it is opened (log/log_error_text.h).
#pragma once

#include <memory>
#include <string>

#include "log/feed_log.h"
#include "platform/data/database_error.h"

namespace tavrin::tools {

std::unique_ptr<log::FeedLog> openLogForReading(const std::string& where, bool fileAllowed = false);

// The conversion error of the current row's KARNR, with the row's date and what it means.
[[noreturn]] void throwTankNotANumber(const log::FeedLog& feedLog);
// A table error met working on the log, told with the log's folder and what to do.
[[noreturn]] void throwTableError(const log::FeedLog& feedLog,
                                  const platform::EDatabaseError& error);

template <class Scan>
auto scanLog(const log::FeedLog& feedLog, Scan&& scan) -> decltype(scan()) {
    try {
        return scan();
    } catch (const platform::EConvertError&) {
        throwTankNotANumber(feedLog);
    } catch (const platform::EDatabaseError& e) {
        throwTableError(feedLog, e);
    }
}

}  // namespace tavrin::tools
