// The feeding log's file as the tools find it: where for.dbf lies in a folder, whatever the case
// of its name, or a copy of it given by its own path; and paths as the tools show them. Its name
// and its columns are the log layer's (log/feed_log.h, log/feed_log_file.h).
#pragma once

#include <string>

#include "engine/error.h"
#include "engine/fs/file.h"

namespace tavrin::tools {

// The path of the table a command works on: for.dbf in the folder `where`, whatever the case of
// its name, or, when fileAllowed, the .dbf file `where` names (a backup where it lies). An
// EngineError of one sentence naming `where` otherwise: no such folder, a file and not a folder,
// no log in the folder.
std::string findFeedingLog(engine::FileSystem& fs, const std::string& where,
                           bool fileAllowed = false);

// The folder a backup goes into: there already, or made now as a new folder in a folder that is
// there (never a whole path of folders). True when it was made here.
bool prepareBackupFolder(const std::string& destination);

// The engine's error about a file of the log, with what to do said after it
// (log/log_error_text.h).
[[noreturn]] void throwWithCure(const engine::EngineError& error);

// A path in the system's own form (backslashes on Windows), for messages and printed paths.
std::string shownPath(const std::string& path);

}  // namespace tavrin::tools
