// tavrin-tool export MAPPE [--from DATO] [--to DATO] [--tank KAR] [--out FIL]: the log in DATO
// order as CSV for a Norwegian spreadsheet, the rows chosen as the feed sum chooses them; to
// standard output without --out.
#include "log/feed_export.h"
#include "tools/command_options.h"
#include "tools/command_output.h"
#include "tools/commands.h"
#include "tools/log_reader.h"

namespace tavrin::tools {

int runExport(const CommandLine& options) {
    const log::FeedFilter filter = feedFilterOf(options);
    auto feedLog = openLogForReading(options.argument(0));
    CommandOutput output(options.value("--out"), options.argument(0));
    scanLog(*feedLog, [&] {
        return log::exportFeedLog(feedLog->fortable, filter,
                                  [&](const QByteArray& piece) { output.write(piece); });
    });
    output.commit();
    return 0;
}

}  // namespace tavrin::tools
