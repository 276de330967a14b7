// The feeding log as CSV for a spreadsheet: the rows the filter takes, in DATO order, one record
// each with the fields of fortable in their order, under a header line of their display labels.
// Dates as dd.MM.yyyy, numbers with their column's decimals and a decimal comma, text as it is
// stored; an empty field stays empty. Reads only: the log is not changed.
#pragma once

#include <string>

#include "log/feed_filter.h"
#include "log/text_sink.h"
#include "platform/data/table.h"

namespace tavrin::log {

// A field of the current row as the export writes it (before any quoting), in UTF-8.
void appendExportText(std::string& out, const platform::TField& field);
QString exportText(const platform::TField& field);

// Writes the byte-order mark, the header and the rows to `out`, in pieces. Returns the number
// of rows written. Errors of the table and the filter propagate (see FeedFilter::matches). The
// table's controls are suspended while it walks, as for the feed sum.
int exportFeedLog(platform::TTable& fortable, const FeedFilter& filter, const TextSink& out);

}  // namespace tavrin::log
