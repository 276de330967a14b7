// The log as the reading commands open it: fortable on MAPPE/for.dbf, read-only, so that nothing
// they do can change the log; it fails as the program does when the log is missing or damaged.
// Where a command allows it, `where` may also name a .dbf file (a backup) to be read as the log.
// A scan with a tank filter that meets a KARNR that is not a number stops on that row, as the
// feed sum does; scanLog names the row in the error.
#pragma once

#include <memory>
#include <string>

#include "log/feed_log.h"
#include "platform/data/database_error.h"

namespace tavrin::tools {

std::unique_ptr<log::FeedLog> openLogForReading(const std::string& where, bool fileAllowed = false);

// The conversion error of the current row's KARNR, with the row's date and what it means.
[[noreturn]] void throwTankNotANumber(const log::FeedLog& feedLog);

template <class Scan>
auto scanLog(const log::FeedLog& feedLog, Scan&& scan) -> decltype(scan()) {
    try {
        return scan();
    } catch (const platform::EConvertError&) {
        throwTankNotANumber(feedLog);
    }
}

}  // namespace tavrin::tools
