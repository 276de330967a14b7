// The command line of the commands that read the log for people (export, report, chart): the
// directory and options "--name VALUE" or bare flags, each at most once and only those the
// command knows; the period and tank of --from, --to and --tank as the feed sum reads them.
#pragma once

#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "log/feed_filter.h"

namespace tavrin::tools {

struct CommandOptions {
    std::string dir;
    std::map<std::string, std::string> values;
    std::set<std::string> flags;

    std::optional<std::string> value(const std::string& name) const;
    bool flag(const std::string& name) const { return flags.count(name) > 0; }
};

// UsageError for a missing directory, an unknown or repeated option, an option without a value.
CommandOptions parseCommandOptions(const std::vector<std::string>& args,
                                   std::initializer_list<const char*> valued,
                                   std::initializer_list<const char*> bare = {});

// --from and --to under the regional settings (open when left out), --tank as a whole number
// (below 1: all tanks). A date or tank that cannot be read is an EConvertError naming its option.
log::FeedFilter feedFilterOf(const CommandOptions& options);

}  // namespace tavrin::tools
