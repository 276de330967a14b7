// The feeding log's file as the tools know it: where for.dbf lies in a directory and the seven
// fields a new log gets, with the kinds and sizes the program binds to.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/table.h"

namespace tavrin::tools {

inline constexpr char kFeedingLogFile[] = "for.dbf";
inline constexpr std::array<const char*, 7> kFeedingLogFieldNames = {
    "DATO", "KARNR", "FORMENGDE", "FORTYPE", "UT_ANTALL", "UT_VEKT", "NR"};

std::vector<engine::FieldInfo> feedingLogFields();

}  // namespace tavrin::tools
