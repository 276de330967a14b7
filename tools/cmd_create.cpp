// tavrin-tool create MAPPE [--demo] [--rows ANTALL]: a new feeding log MAPPE/for.dbf, empty or
// filled with demonstration rows, and its production index MAPPE/for.mdx with the tag DATO, built
// from the rows. The rows are added in bulk (engine::NewRows: large blocks under one append, one
// header update at the end), so that a million rows take seconds.
#include <charconv>
#include <functional>
#include <vector>

#include "engine/maintenance.h"
#include "log/feed_log_file.h"
#include "tools/commands.h"
#include "tools/demo_log.h"

namespace tavrin::tools {

namespace {

std::uint64_t rowsOption(const std::string& n) {
    std::uint64_t rows = 0;
    auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), rows);
    if (ec != std::errc() || end != n.data() + n.size() || rows > 100'000'000)
        throw UsageError{"--rows: «" + n +
                         "» er ikke et antall poster (et helt tall, høyst 100000000)"};
    return rows;
}

void fillWithDemoRows(engine::NewRows& rows, std::uint64_t count) {
    std::vector<std::size_t> at;
    for (const log::FeedLogColumn& column : log::kFeedLogColumns)
        at.push_back(*rows.fieldIndex(column.name));
    DemoLog demo(count);
    engine::Record record = rows.blankRecord();
    for (std::uint64_t k = 0; k < count; ++k) {
        const DemoRow row = demo.next();
        for (std::size_t c = 0; c < at.size(); ++c) record.set(at[c], row.values[c]);
        rows.add(record, row.deleted);
    }
}

}  // namespace

int runCreate(const CommandLine& line) {
    const auto rowsText = line.value("--rows");
    const std::uint64_t rows = rowsText ? rowsOption(*rowsText) : DemoLog::kDefaultRows;
    std::function<void(engine::NewRows&)> fill;
    if (line.flag("--demo") || rowsText)
        fill = [&](engine::NewRows& demo) { fillWithDemoRows(demo, rows); };
    log::createFeedLogFile(engine::realFileSystem(), line.argument(0), fill);
    return 0;
}

}  // namespace tavrin::tools
