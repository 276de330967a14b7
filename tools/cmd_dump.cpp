// tavrin-tool dump MAPPE: the feeding log as UTF-8 text, one row a line, tab-separated, after a
// line with the field names. MAPPE may also be a .dbf file (a backup where it lies). It reads
// through fortable with MAPPE as its directory, so it opens and fails exactly as the program does
// (a missing field, a field of the wrong kind, a missing tag are named), and shows the rows as the
// program does: in DATO order, deleted rows left out. Numbers are written as their field holds
// them, with its decimals (100000.00, not 1e+05).
#include <cstdio>

#include "engine/error.h"
#include "log/decimal_text.h"
#include "log/feed_log.h"
#include "tools/commands.h"
#include "tools/feeding_log_file.h"
#include "tools/log_reader.h"

namespace tavrin::tools {

namespace {

// Numbers as their field holds them: with its decimals and a full stop, never an exponent.
void appendValue(std::string& out, const engine::Value& value, int decimals) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        for (char c : *text) out += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
    } else if (const auto* number = std::get_if<double>(&value)) {
        log::appendStoredDecimal(out, *number, decimals, '.');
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

int runDump(const CommandLine& line) {
    const std::string& directory = line.argument(0);
    const auto feedLog = openLogForReading(directory, true);
    platform::TTable& fortable = feedLog->fortable;

    std::string out;
    for (const platform::TField* field : fortable.Fields()) {
        if (field != fortable.Fields().front()) out += '\t';
        out += field->FieldName().toStdString();
    }
    out += '\n';
    scanLog(*feedLog, [&] {
        for (fortable.First(); !fortable.Eof(); fortable.Next()) {
            for (const platform::TField* field : fortable.Fields()) {
                if (field != fortable.Fields().front()) out += '\t';
                appendValue(out, field->Value(), field->Decimals());
            }
            out += '\n';
            if (out.size() > (1 << 20)) flush(out);
        }
    });
    flush(out);
    fortable.Close();
    if (std::fflush(stdout) != 0)
        throw engine::EngineError(engine::ErrorKind::Io, "", "Kunne ikke skrive utdata.");
    return 0;
}

}  // namespace tavrin::tools
