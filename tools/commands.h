// The commands of tavrin-tool. Each lives in its own tools/cmd_<name>.cpp as
//     int run<Name>(const std::vector<std::string>& args);   // args after the command's name
// returning the exit status, and throwing for any error (main turns it into one line on stderr
// and status 1). A new command is one line in this list and its own file.
#pragma once

#include <string>
#include <vector>

#define TAVRIN_TOOL_COMMANDS(X)                                                                    \
    X("create", runCreate, "create [--demo] [--rows N] DIR")                                       \
    X("dump", runDump, "dump DIR")                                                                 \
    X("check", runCheck, "check DIR")                                                              \
    X("reindex", runReindex, "reindex DIR")                                                        \
    X("backup", runBackup, "backup DIR DEST")                                                      \
    X("sum", runSum, "sum DIR FROM TO [TANK]")                                                     \
    X("add", runAdd, "add DIR KARNR FORMENGDE FORTYPE [UT_ANTALL UT_VEKT NR] [--date YYYY-MM-DD]") \
    X("export", runExport, "export DIR [--from D] [--to D] [--tank N] [--out FILE]")               \
    X("report", runReport, "report DIR --month YYYY-MM [--csv] [--out FILE]")                      \
    X("chart", runChart, "chart DIR --from D --to D [--tank N] --out FILE.png")

namespace tavrin::tools {

#define TAVRIN_DECLARE_COMMAND(name, function, usage) \
    int function(const std::vector<std::string>& args);
TAVRIN_TOOL_COMMANDS(TAVRIN_DECLARE_COMMAND)
#undef TAVRIN_DECLARE_COMMAND

// A wrong command line: main prints the message and the usage, status 1.
struct UsageError {
    std::string message;
};

}  // namespace tavrin::tools
