// tavrin-tool run as a program, as those who look after the data run it: its exit status and
// what it printed on standard output and standard error, caught in files of a scratch folder.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/files.h"
#include "support/temp_directory.h"

namespace tavrin::support {

struct ToolRun {
    int status = -1;  // the exit status; -1 when the tool did not exit (a signal)
    std::string out;
    std::string err;
};

// A program of ours (its path) with args given to the shell as they are: quote paths ('...').
inline ToolRun runProgram(const std::string& program, const std::string& args,
                          const TempDirectory& scratch) {
    const std::string out = scratch.file("out"), err = scratch.file("err");
    const std::string command = "'" + program + "' " + args + " >'" + out + "' 2>'" + err + "'";
    const int raw = std::system(command.c_str());
    ToolRun r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = readFile(out);
    r.err = readFile(err);
    return r;
}

inline ToolRun runTool(const std::string& args, const TempDirectory& scratch) {
    return runProgram(TAVRIN_TOOL, args, scratch);
}

}  // namespace tavrin::support
