// The feeding log's file as the tools know it: where for.dbf lies in a directory and the seven
// fields a new log gets, with the kinds and sizes the program binds to.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/fs/file.h"
#include "engine/table.h"

namespace tavrin::tools {

inline constexpr char kFeedingLogFile[] = "for.dbf";
inline constexpr std::array<const char*, 7> kFeedingLogFieldNames = {
    "DATO", "KARNR", "FORMENGDE", "FORTYPE", "UT_ANTALL", "UT_VEKT", "NR"};

// The one argument of a command that takes only a directory; UsageError otherwise.
const std::string& directoryArgument(const std::vector<std::string>& args);
// The path of the feeding log in dir, whatever the case of its name; NotFound when missing.
std::string findFeedingLog(engine::FileSystem& fs, const std::string& dir);

}  // namespace tavrin::tools
