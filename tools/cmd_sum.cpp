// tavrin-tool sum DIR FROM TO [TANK]: the feed sum of the window over DIR/for.dbf, printed as the
// sum box would show it, between square brackets so that leading spaces can be seen. FROM and TO
// are read with the regional settings, as in the window; TANK defaults to "0" (all tanks).
#include <cstdio>

#include "log/feed_log.h"
#include "log/feed_sum.h"
#include "tools/commands.h"
#include "tools/log_reader.h"

namespace tavrin::tools {

int runSum(const CommandLine& line) {
    const std::vector<std::string>& args = line.arguments();
    // Read-only, as every reading command: a stale index is reported with what to do, not built
    // again, and a read-only file or share is summed.
    const auto log = openLogForReading(args[0]);
    const QString text =
        log::feedSum(log->fortable, QString::fromStdString(args[1]), QString::fromStdString(args[2]),
                     QString::fromStdString(args.size() == 4 ? args[3] : "0"));
    std::printf("[%s]\n", text.toUtf8().constData());
    return 0;
}

}  // namespace tavrin::tools
