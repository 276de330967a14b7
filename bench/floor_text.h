// The floors of the figures that write the log as text: the export's CSV and the dump's
// tab-separated lines, the same bytes as `tavrin-tool export` and `dump` write for a whole log,
// made the plainest fast way: both files mapped read-only, the DATO tag's leaves walked for the
// order, each record's fields written straight from its bytes into one buffer. No program code;
// the benchmarks compare the bytes with the program's before they time either.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace tavrin::bench {

// Takes each piece of the text, of about a mebibyte, as it is filled.
using TextPieces = std::function<void(const char* bytes, std::size_t size)>;

// The rows written, deleted ones left out. Throws std::runtime_error when the files are not a
// feeding log in code page 1252 with its seven columns in their order.
std::size_t floorExport(const std::string& directory, const TextPieces& out);
std::size_t floorDump(const std::string& directory, const TextPieces& out);

}  // namespace tavrin::bench
