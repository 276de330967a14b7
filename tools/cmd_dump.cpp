// tavrin-tool dump DIR: the feeding log as UTF-8 text, one row a line, tab-separated, after a
// line with the field names. Rows marked deleted are left out; rows come in DATO order (the
// production index), rows of one date in record order.
#include <algorithm>
#include <charconv>
#include <cstdio>

#include "engine/error.h"
#include "engine/table.h"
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
    engine::FileSystem& fs = engine::realFileSystem();
    const std::string path = findFeedingLog(fs, directoryArgument(args));
    auto table = engine::Table::open(fs, path, {.readOnly = true});

    const auto& names = kFeedingLogFieldNames;
    std::size_t at[names.size()];
    std::string out;
    for (std::size_t k = 0; k < names.size(); ++k) {
        auto index = table->fieldIndex(names[k]);
        if (!index)
            throw engine::EngineError(engine::ErrorKind::NotFound, path,
                                      std::string("Feltet ") + names[k] + " finnes ikke.");
        at[k] = *index;
        out += k == 0 ? "" : "\t";
        out += names[k];
    }
    out += '\n';

    // DATO order; rows of one date by record number, whatever order the index holds them in.
    auto cursor = table->cursor("DATO");
    struct Row {
        std::uint32_t recno;
        engine::Record record;
    };
    std::vector<Row> sameDate;
    auto writeRows = [&] {
        std::sort(sameDate.begin(), sameDate.end(), [](const auto& a, const auto& b) {
            return a.recno < b.recno;
        });
        for (const auto& row : sameDate) {
            for (std::size_t k = 0; k < names.size(); ++k) {
                if (k > 0) out += '\t';
                appendValue(out, row.record.get(at[k]));
            }
            out += '\n';
        }
        sameDate.clear();
        if (out.size() > (1 << 20)) flush(out);
    };
    for (bool more = cursor->first(); more; more = cursor->next()) {
        engine::Record record = table->read(cursor->recno());
        if (record.deleted()) continue;
        if (!sameDate.empty() && !(sameDate.front().record.get(at[0]) == record.get(at[0])))
            writeRows();
        sameDate.push_back({cursor->recno(), std::move(record)});
    }
    writeRows();
    flush(out);
    if (std::fflush(stdout) != 0)
        throw engine::EngineError(engine::ErrorKind::Io, "", "Kunne ikke skrive utdata.");
    return 0;
}

}  // namespace tavrin::tools
