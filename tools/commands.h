// The commands of tavrin-tool. Each lives in its own tools/cmd_<name>.cpp as
//     int run<Name>(const CommandLine& line);
// returning the exit status, and throwing for any error (main turns it into one line on stderr
// and status 1). What a command takes is described once, in tools/command_list.cpp.
#pragma once

#include <string>

#include "tools/command_line.h"

namespace tavrin::tools {

// A count with its noun as the commands print it: "1 post", "13954 poster", "0 poster".
template <class Number>
std::string counted(Number n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

int runCreate(const CommandLine& line);
int runDump(const CommandLine& line);
int runCheck(const CommandLine& line);
int runReindex(const CommandLine& line);
int runBackup(const CommandLine& line);
int runSum(const CommandLine& line);
int runAdd(const CommandLine& line);
int runExport(const CommandLine& line);
int runReport(const CommandLine& line);
int runChart(const CommandLine& line);

}  // namespace tavrin::tools
