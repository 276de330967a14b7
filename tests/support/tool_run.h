// tavrin-tool run as a program, as those who look after the data run it: its exit status and
// what it printed on standard output and standard error, caught in files of a scratch folder.
#pragma once

#include <string>

#include "support/child_process.h"
#include "support/files.h"
#include "support/temp_directory.h"

namespace tavrin::support {

struct ToolRun {
    int status = -1;  // the exit status; -1 when the program did not exit (killed, crashed)
    std::string out;
    std::string err;
};

// A program of ours (its path) with args split as a shell would split them, but no shell runs,
// on any system: quote paths ('...').
inline ToolRun runProgram(const std::string& program, const std::string& args,
                          const TempDirectory& scratch) {
    const std::string out = scratch.file("out"), err = scratch.file("err");
    ToolRun r;
    r.status = ChildProcess(program, shellWords(args), out, err).wait();
    r.out = readFile(out);
    r.err = readFile(err);
    return r;
}

inline ToolRun runTool(const std::string& args, const TempDirectory& scratch) {
    return runProgram(TAVRIN_TOOL, args, scratch);
}

}  // namespace tavrin::support
