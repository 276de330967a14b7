// tavrin-tool dump DIR: the feeding log as UTF-8 text, one row a line, tab-separated, after a
// line with the field names. Rows marked deleted are left out; rows come in record order.
#include <charconv>
#include <cstdio>
#include <filesystem>

#include "engine/dbf_file.h"
#include "engine/error.h"
#include "tools/commands.h"
#include "tools/feeding_log_file.h"

namespace tavrin::tools {

namespace {

void appendValue(std::string& out, const engine::Value& value) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        for (char c : *text) out += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
    } else if (const auto* number = std::get_if<double>(&value)) {
        char buf[64];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, *number);  // shortest exact form
        out.append(buf, ec == std::errc() ? end : buf);
    } else if (const auto* date = std::get_if<engine::Date>(&value)) {
        std::string ymd = engine::formatYyyymmdd(*date);
        out += ymd.substr(0, 4) + "-" + ymd.substr(4, 2) + "-" + ymd.substr(6, 2);
    } else if (const auto* flag = std::get_if<bool>(&value)) {
        out += *flag ? 'T' : 'F';
    }
}

void flush(std::string& out) {
    if (!out.empty() && std::fwrite(out.data(), 1, out.size(), stdout) != out.size())
        throw engine::EngineError(engine::ErrorKind::Io, "", "Kunne ikke skrive utdata.");
    out.clear();
}

}  // namespace

int runDump(const std::vector<std::string>& args) {
    if (args.size() != 1 || (args[0].size() > 1 && args[0][0] == '-'))
        throw UsageError{args.empty() ? "mappen mangler" : "bare én mappe, takk"};
    engine::FileSystem& fs = engine::realFileSystem();
    auto path = fs.findIgnoringCase(args[0], kFeedingLogFile);
    if (!path)
        throw engine::EngineError(engine::ErrorKind::NotFound,
                                  (std::filesystem::path(args[0]) / kFeedingLogFile).string(),
                                  "Filen finnes ikke.");
    engine::DbfFile dbf(fs, *path, {.readOnly = true});

    const auto& names = kFeedingLogFieldNames;
    std::size_t at[names.size()];
    std::string out;
    for (std::size_t k = 0; k < names.size(); ++k) {
        auto index = dbf.fieldIndex(names[k]);
        if (!index)
            throw engine::EngineError(engine::ErrorKind::NotFound, *path,
                                      std::string("Feltet ") + names[k] + " finnes ikke.");
        at[k] = *index;
        out += k == 0 ? "" : "\t";
        out += names[k];
    }
    out += '\n';

    constexpr std::uint32_t kBlockRows = 16384;
    for (std::uint32_t first = 1; first <= dbf.recordCount(); first += kBlockRows) {
        auto block = dbf.readRecords(first, kBlockRows);
        for (std::uint32_t i = 0; i < block.size(); ++i) {
            if (block.deleted(i)) continue;
            engine::Record record = block.record(i);
            for (std::size_t k = 0; k < names.size(); ++k) {
                if (k > 0) out += '\t';
                appendValue(out, record.get(at[k]));
            }
            out += '\n';
        }
        flush(out);
    }
    flush(out);
    if (std::fflush(stdout) != 0)
        throw engine::EngineError(engine::ErrorKind::Io, "", "Kunne ikke skrive utdata.");
    return 0;
}

}  // namespace tavrin::tools
