// The feeding log as the window holds it, for benchmarks: fortable with the record rules on its
// events and its data source, and, unless left out, a real (hidden) grid on that source, which
// builds the row map when the log opens, as in the window. Opened in one given directory.
#pragma once

#include <string>

#include "engine/fs/file.h"
#include "log/feed_log.h"
#include "platform/controls/db_grid.h"
#include "platform/data/data_source.h"

namespace tavrin::bench {

struct AttachedLog {
    explicit AttachedLog(const std::string& directory, bool grid = true,
                         engine::FileSystem& fs = engine::realFileSystem());

    log::FeedLog log;
    platform::TDataSource forsource;
    platform::TDBGrid DBGrid1{nullptr};
};

// Copies for.dbf and for.mdx of `from` into `to` (made if missing), replacing what is there,
// and syncs the copies.
void copyLog(const std::string& from, const std::string& to);

}  // namespace tavrin::bench
