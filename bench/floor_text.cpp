/*
 * Writes the log as text in date order, in one of two forms. writeLog checks the table's layout,
 * puts the heading line, then lets the index leaves pick the records that Writer turns into text.
 * Writer gathers rows in one buffer and hands it on when it is full enough, so a last flush must
 * follow the walk.
 */
#include "bench/floor_text.h"

#include <algorithm>
#include <vector>

#include "bench/plain_log.h"

namespace tavrin::bench {

namespace {

constexpr std::size_t kPiece = 1 << 20;
constexpr const char* kColumns[] = {"DATO",    "KARNR",   "FORMENGDE", "FORTYPE",
                                    "UT_ANTALL", "UT_VEKT", "NR"};

// Export writes semicolons, decimal commas, quoted text and CRLF; Dump writes tabs, decimal
// points, unquoted text and LF.
enum class Form { Export, Dump };

struct Writer {
    const plain::Table& table;
    Form form;
    const TextPieces& out;
    // A row is finished before the buffer's fill is tested, so the text of one row must fit in the
    // extra 4096 bytes.
    std::vector<char> buffer = std::vector<char>(kPiece + 4096);
    char* at = buffer.data();

    // The next rows overwrite these bytes, so out must use or copy them before it returns.
    void flush() {
        out(buffer.data(), static_cast<std::size_t>(at - buffer.data()));
        at = buffer.data();
    }
    void put(const char* text) {
        for (; *text; ++text) *at++ = *text;
    }

    // 20240305 becomes 05.03.2024 in an export and 2024-03-05 in a dump; a blank date leaves the
    // field empty.
    void date(const std::uint8_t* d) {
        if (plain::digits(d, 8) < 0) return;  // blank
        if (form == Form::Export) {
            const char t[] = {char(d[6]), char(d[7]), '.', char(d[4]), char(d[5]), '.',
                              char(d[0]), char(d[1]), char(d[2]), char(d[3])};
            at = std::copy(std::begin(t), std::end(t), at);
        } else {
            const char t[] = {char(d[0]), char(d[1]), char(d[2]), char(d[3]), '-',
                              char(d[4]), char(d[5]), '-', char(d[6]), char(d[7])};
            at = std::copy(std::begin(t), std::end(t), at);
        }
    }

    void number(const std::uint8_t* p, int length) {
        const std::uint8_t* end = p + length;
        while (p < end && *p == ' ') ++p;
        // Digits are copied as stored, never parsed, so "  12.50" keeps its last zero: 12,50 in an
        // export.
        for (; p < end; ++p) *at++ = *p == '.' && form == Form::Export ? ',' : char(*p);
    }

    void text(const std::uint8_t* p, int length) {
        const std::uint8_t* end = p + length;
        while (end > p && (end[-1] == ' ' || end[-1] == 0)) --end;
        if (form == Form::Export) {
            // The opening quote precedes the text, so the whole field is searched first. Inner
            // quotes are doubled: a"b becomes "a""b".
            const bool quote = std::any_of(
                p, end, [](std::uint8_t c) { return c == ';' || c == '"' || c == '\r' || c == '\n'; });
            if (quote) *at++ = '"';
            for (; p < end; ++p) {
                if (*p == '"') *at++ = '"';
                at = *p < 0x80 ? (*at = char(*p), at + 1) : plain::cp1252ToUtf8(*p, at);
            }
            if (quote) *at++ = '"';
        } else {
            for (; p < end; ++p) {
                // A dump has no quoting, so a tab or line break in the text would split the row; a
                // space takes its place.
                const bool blank = *p == '\t' || *p == '\n' || *p == '\r';
                if (*p >= 0x80)
                    at = plain::cp1252ToUtf8(*p, at);
                else
                    *at++ = blank ? ' ' : char(*p);
            }
        }
    }

    void row(const std::uint8_t* record) {
        const char separator = form == Form::Export ? ';' : '\t';
        bool first = true;
        for (const plain::Column& c : table.columns) {
            if (!first) *at++ = separator;
            first = false;
            const std::uint8_t* v = record + c.offset;
            if (c.type == 'D')
                date(v);
            else if (c.type == 'N' || c.type == 'F')
                number(v, c.length);
            else
                text(v, c.length);
        }
        put(form == Form::Export ? "\r\n" : "\n");
        // Tested between rows, so a piece never ends inside one.
        if (at - buffer.data() >= static_cast<std::ptrdiff_t>(kPiece)) flush();
    }
};

// The layout checks come before any output, but a bad entry met during the walk can throw after
// pieces have gone out.
std::size_t writeLog(const std::string& directory, Form form, const TextPieces& out) {
    const plain::Mapping dbf(directory + "/for.dbf");
    const plain::Mapping mdx(directory + "/for.mdx");
    const plain::Table table(dbf);
    const plain::DateTag tag(mdx, "DATO");
    if (table.language != 0x57) plain::fail("the floor writes logs of code page 1252");
    // The count is compared first so that the loop stays inside kColumns.
    if (table.columns.size() != std::size(kColumns)) plain::fail("not the log's columns");
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        if (table.columns[i].name != kColumns[i]) plain::fail("not the log's columns");
    if (table.record(table.rows) + table.length > dbf.data() + dbf.size())
        plain::fail("records beyond the file");

    Writer w{table, form, out};
    if (form == Form::Export) {
        // The text starts with the UTF-8 byte order mark. The literals are split because a
        // following d would be read as one more hex digit of the escape.
        w.put("\xEF\xBB\xBF" "dato;kar nr.;for mengde;for type;d\xC3\xB8" "d antall;d\xC3\xB8"
              "d vekt;nr\r\n");
    } else {
        w.put("DATO\tKARNR\tFORMENGDE\tFORTYPE\tUT_ANTALL\tUT_VEKT\tNR\n");
    }
    std::size_t rows = 0;
    plain::walkLeaves(tag, tag.root, [&](std::uint32_t recno, const std::uint8_t*) {
        if (recno == 0 || recno > table.rows) plain::fail("an entry beyond the table");
        const std::uint8_t* record = table.record(recno);
        // The index lists deleted records too, so they are dropped here.
        if (record[0] == '*') return;
        w.row(record);
        ++rows;
    });
    w.flush();
    return rows;
}

}  // namespace

std::size_t floorExport(const std::string& directory, const TextPieces& out) {
    return writeLog(directory, Form::Export, out);
}

std::size_t floorDump(const std::string& directory, const TextPieces& out) {
    return writeLog(directory, Form::Dump, out);
}

}  // namespace tavrin::bench
