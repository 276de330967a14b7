// The columns of a new feeding log, for the tests of the layers below the log, which cannot link
// it: the log's own table of its columns, which needs nothing above the engine.
#pragma once

#include "log/feed_log_columns.h"

namespace tavrin::support {

using log::feedLogColumns;

}  // namespace tavrin::support
