// tavrin-tool create MAPPE [--demo] [--rows ANTALL]: a new feeding log MAPPE/for.dbf, empty or
// filled with demonstration rows, and its production index MAPPE/for.mdx with the tag DATO, built
// from the rows. The rows go in large blocks under one append, with one header update at the end,
// so that a million rows take seconds.
#include <charconv>
#include <functional>
#include <vector>

#include "engine/dbf/dbf_file.h"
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

void fillWithDemoRows(engine::DbfFile& dbf, std::uint64_t rows) {
    std::vector<std::size_t> at;
    for (const log::FeedLogColumn& column : log::kFeedLogColumns)
        at.push_back(*dbf.fieldIndex(column.name));
    const std::size_t length = dbf.header().recordLength;
    constexpr std::uint64_t kBlockRows = 32768;

    DemoLog demo(rows);
    auto append = dbf.beginAppend();
    std::vector<std::uint8_t> block;
    block.reserve(kBlockRows * length);
    for (std::uint64_t done = 0; done < rows;) {
        block.clear();
        const std::uint64_t n = std::min(kBlockRows, rows - done);
        for (std::uint64_t k = 0; k < n; ++k) {
            const DemoRow row = demo.next();
            engine::Record record = dbf.blankRecord();
            for (std::size_t c = 0; c < at.size(); ++c) record.set(at[c], row.values[c]);
            auto bytes = record.bytes();
            block.insert(block.end(), bytes.begin(), bytes.end());
            if (row.deleted) block[block.size() - length] = engine::dbf::kDeleted;
        }
        append.writeRecords(block);
        done += n;
    }
    append.commit();
}

}  // namespace

int runCreate(const CommandLine& line) {
    const auto rowsText = line.value("--rows");
    const std::uint64_t rows = rowsText ? rowsOption(*rowsText) : DemoLog::kDefaultRows;
    std::function<void(engine::DbfFile&)> fill;
    if (line.flag("--demo") || rowsText)
        fill = [&](engine::DbfFile& dbf) { fillWithDemoRows(dbf, rows); };
    log::createFeedLogFile(engine::realFileSystem(), line.argument(0), fill);
    return 0;
}

}  // namespace tavrin::tools
