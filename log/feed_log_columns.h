// The feeding log's columns, each written once: the one table from which for.dbf's layout, the
// fields of fortable and their titles (log/feed_log.h), the demonstration rows and the arguments
// of `tavrin-tool add` are made. It needs nothing above the engine, so that the tests of the
// layers below the log make their feeding logs from it too (tests/support/feed_log_columns.h).
// The README says where else a new column may be wanted.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string_view>
#include <vector>

#include "engine/table.h"

namespace tavrin::log {

struct FeedLogColumn {
    const char* name;   // in for.dbf and of its field: upper case, at most ten characters
    char kind;          // the dBASE type: 'D' a date, 'C' text, 'N' a number
    int size;           // bytes in the record
    int decimals;       // of a number
    const char* label;  // the grid's column title, and the export's, UTF-8
};

// In the order of the file and of the grid.
inline constexpr FeedLogColumn kFeedLogColumns[] = {
    {"DATO", 'D', 8, 0, "dato"},
    {"KARNR", 'C', 4, 0, "kar nr."},
    {"FORMENGDE", 'N', 10, 2, "for mengde"},
    {"FORTYPE", 'C', 8, 0, "for type"},
    {"UT_ANTALL", 'N', 8, 0, "død antall"},
    {"UT_VEKT", 'N', 10, 2, "død vekt"},
    {"NR", 'N', 10, 0, "nr"},
};
inline constexpr std::size_t kFeedLogColumnCount = std::size(kFeedLogColumns);
static_assert(std::ranges::all_of(kFeedLogColumns,
                                  [](const FeedLogColumn& c) {
                                      return c.kind == 'D' || c.kind == 'C' || c.kind == 'N';
                                  }),
              "the log's fields are dates, text and numbers");

// The place of the column named `name` in kFeedLogColumns, and in a new log's records, found
// while compiling: a name that is none does not compile.
consteval std::size_t feedLogColumn(std::string_view name) {
    for (std::size_t i = 0; i < kFeedLogColumnCount; ++i)
        if (name == kFeedLogColumns[i].name) return i;
    throw "no such column of the feeding log";
}

// The columns as for.dbf describes them, for a new log.
inline std::vector<engine::FieldInfo> feedLogColumns() {
    std::vector<engine::FieldInfo> fields;
    for (const FeedLogColumn& c : kFeedLogColumns)
        fields.push_back({c.name, c.kind, c.size, c.decimals});
    return fields;
}

}  // namespace tavrin::log
