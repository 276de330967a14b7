// A copy of a table and its production index taken as one state: while it is made no other
// program can edit, add or delete a row (the dBASE table lock) or change the index (its lock),
// so the two files agree with each other. The copies get the date and time in their names, the
// index the same name as its table, so that a copy opens as a table of its own.
#pragma once

#include <string>

#include "engine/file.h"
#include "engine/lock.h"

namespace tavrin::engine {

struct BackupFiles {
    std::string table;  // paths of the copies
    std::string index;  // empty when the table has no production index
};

// Copies dbfPath (and its production index) into destination, created when missing, as
// <stem>-<stamp>.dbf and <stem>-<stamp>.mdx; stamp is the date and time, "YYYYMMDD-HHMMSS".
// Refuses (Io) to replace a copy that exists; Locked when another user keeps a row in edit or
// the index locked after some seconds of trying. Each copy is synced and then renamed into place.
BackupFiles backupTable(FileSystem& fs, const std::string& dbfPath, const std::string& destination,
                        const std::string& stamp,
                        const LockRetry& retry = {std::chrono::seconds(10),
                                                  std::chrono::milliseconds(50)});

inline constexpr char kBackupLockedMessage[] =
    "Tabellen er i bruk: en annen bruker redigerer en rad. Prøv igjen når raden er lagret.";

}  // namespace tavrin::engine
