// The values the commands take from their arguments and options, read one way by every command:
// dates in the window's form or as 2025-03-01, tank numbers, numbers with a decimal comma or a
// point, and the period of --from and --to. A value that cannot be read is an EConvertError whose
// one sentence names the argument or option and what it takes.
#pragma once

#include <string>

#include "engine/date.h"
#include "log/feed_filter.h"
#include "platform/data/conversions.h"
#include "tools/command_line.h"

namespace tavrin::tools {

// A date as the window takes it under the regional settings (01.03.2025, 1.3.25, with a time of
// day after a space), or as 2025-03-01. `what` names the argument in the error.
platform::TDateTime dateArgument(const std::string& what, const std::string& text);
// A date without a time of day, in the same forms.
engine::Date dayArgument(const std::string& what, const std::string& text);

// A tank number: a whole number of 1 or more, written with digits only; 0 too (all tanks) when
// allAllowed.
int tankArgument(const std::string& what, const std::string& text, bool allAllowed);

// A number with a decimal comma or a full stop (12,5 or 12.5), as staff type it.
double numberArgument(const std::string& what, const std::string& text);

// Refuses a period whose first day lies after its last, naming the two texts as given.
void requireOrderedPeriod(const log::FeedFilter& period, const std::string& fromText,
                          const std::string& toText);

// --from and --to (open when left out), --tank (0 or left out: all tanks), the period refused
// when it starts after it ends.
log::FeedFilter feedFilterOf(const CommandLine& line);

}  // namespace tavrin::tools
