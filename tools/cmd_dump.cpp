// tavrin-tool dump MAPPE: the feeding log as UTF-8 text, one row a line, tab-separated, after a
// line with the field names. MAPPE may also be a .dbf file (a backup where it lies). It reads
// through fortable with MAPPE as its directory, so it opens and fails exactly as the program does
// (a missing field, a field of the wrong kind, a missing tag are named), and shows the rows as the
// program does: in DATO order, deleted rows left out. Numbers are written as their field holds
// them, with its decimals (100000.00, not 1e+05).
#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/error.h"
#include "log/decimal_text.h"
#include "log/feed_log.h"
#include "log/plain_rows.h"
#include "log/plain_stored_text.h"
#include "tools/commands.h"
#include "tools/feeding_log_file.h"
#include "tools/log_reader.h"

namespace tavrin::tools {

namespace {

// Numbers with a full stop, dates as yyyy-MM-dd, and text with a tab or a line break left to the
// value, which writes a space for them.
constexpr log::PlainRowsForm kDumpForm{{'.', true, "\t\n\r"}, '\t', "\n"};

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

void write(const char* bytes, std::size_t size) {
    if (size > 0 && std::fwrite(bytes, 1, size, stdout) != size)
        throw engine::EngineError(engine::ErrorKind::Io, "", "Kunne ikke skrive utdata.");
}

}  // namespace

int runDump(const CommandLine& line) {
    const std::string& directory = line.argument(0);
    const auto feedLog = openLogForReading(directory, true);
    platform::TTable& fortable = feedLog->fortable;
    const auto& fields = fortable.Fields();

    std::string header;
    for (const platform::TField* field : fields) {
        if (field != fields.front()) header += '\t';
        header += field->FieldName().toStdString();
    }
    header += '\n';

    log::PlainRows<kDumpForm> rows(fields, header);
    scanLog(*feedLog, [&] {
        for (fortable.First(); !fortable.Eof(); fortable.Next()) {
            rows.write(fortable.CurrentRecord(), [](std::string& text, const platform::TField& field) {
                appendValue(text, field.Value(), field.Decimals());
            });
            if (rows.full()) {
                write(rows.piece().data(), rows.piece().size());
                rows.handedOn();
            }
        }
    });
    write(rows.piece().data(), rows.piece().size());
    fortable.Close();
    if (std::fflush(stdout) != 0)
        throw engine::EngineError(engine::ErrorKind::Io, "", "Kunne ikke skrive utdata.");
    return 0;
}

}  // namespace tavrin::tools
