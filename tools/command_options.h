// The period and tank of --from, --to and --tank as the feed sum reads them, for the commands
// that read the log for people (export, chart).
#pragma once

#include "log/feed_filter.h"
#include "tools/command_line.h"

namespace tavrin::tools {

// --from and --to under the regional settings (open when left out), --tank as a whole number
// (below 1: all tanks). A date or tank that cannot be read is an EConvertError naming its option.
log::FeedFilter feedFilterOf(const CommandLine& line);

}  // namespace tavrin::tools
