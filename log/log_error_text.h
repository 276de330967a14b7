// What the user reads when the feeding log cannot be opened or read: the reason as the table
// gives it, with the log's files named by their path (P:\trandiko\farmer\for.dbf: ...), and what
// to do about it: `tavrin-tool check MAPPE` for a damaged table, `tavrin-tool reindex MAPPE` for
// a damaged or missing index, closing the other program for a lock. The window and tavrin-tool
// tell it alike, and name the same commands where the table engine's sentences have room for
// what mends the log (toolCures).
#pragma once

#include <QString>
#include <optional>
#include <string>

#include "engine/error.h"
#include "platform/data/database_error.h"

namespace tavrin::log {

// tavrin-tool's commands that mend the log, for the engine's sentences: «tavrin-tool reindex» and
// «tavrin-tool check», or with the folder the log is in, the reindex to run for it.
engine::Cures toolCures(const QString& folder = {});

// The cure for an error of the table engine about the log in `folder` (as the user names it):
// one sentence, or the empty text when the message says what to do itself or there is nothing
// to do but what it says. `file` is the engine's file (for.dbf or for.mdx).
QString cureFor(const QString& message, std::optional<engine::ErrorKind> kind,
                std::optional<engine::Fault> fault, const std::string& file, const QString& folder);

// The error's text about the log `tableName` in `folder`: the file it names given its path in
// the folder, a text that names neither a file nor the folder given the table's path in front,
// the command it names given the folder, and the cure last.
QString logErrorText(const platform::EDatabaseError& error, const QString& folder,
                     const QString& tableName);

// Throws the error again in those words, as the same kind of error: an ETableNotFound stays one,
// and the engine's kind, fault and file go with it.
[[noreturn]] void throwLogError(const platform::EDatabaseError& error, const QString& folder,
                                const QString& tableName);

}  // namespace tavrin::log
