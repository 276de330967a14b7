// tavrin-tool sum MAPPE FRA TIL [KAR]: the feed sum of the window over MAPPE/for.dbf, printed as
// the sum box would show it, between square brackets so that leading spaces can be seen. FRA and
// TIL are dates as every command takes them; KAR is read by the sum panel's rule, where 0 or a
// text that is not a whole number means all tanks. A period that starts after it ends is refused.
#include <cstdio>

#include "log/feed_log.h"
#include "log/feed_sum.h"
#include "platform/data/conversions.h"
#include "tools/command_options.h"
#include "tools/commands.h"
#include "tools/log_reader.h"

namespace tavrin::tools {

int runSum(const CommandLine& line) {
    const std::vector<std::string>& args = line.arguments();
    log::FeedFilter filter;
    filter.from = dateArgument("FRA", args[1]);
    filter.to = dateArgument("TIL", args[2]);
    requireOrderedPeriod(filter, args[1], args[2]);
    if (args.size() == 4) filter.tank = platform::StrToIntDef(QString::fromStdString(args[3]), 0);
    // Read-only, as every reading command: a stale index is reported with what to do, not built
    // again, and a read-only file or share is summed.
    const auto log = openLogForReading(args[0]);
    const QString text = scanLog(*log, [&] { return log::feedSum(log->fortable, filter); });
    std::printf("[%s]\n", text.toUtf8().constData());
    return 0;
}

}  // namespace tavrin::tools
