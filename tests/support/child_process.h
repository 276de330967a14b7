// Another process started by a test: tavrin-tool, or the test program itself in a child role
// (child_role.h). Started without a shell, the same on every system: the arguments reach the
// program as they are given, its standard output and error go to files when asked.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tavrin::support {

class ChildProcess {
public:
    // Throws std::runtime_error when the program cannot be started.
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::string& outFile = {}, const std::string& errFile = {});
    ChildProcess(ChildProcess&&) noexcept;
    ChildProcess& operator=(ChildProcess&&) noexcept;
    ~ChildProcess();  // a child still running is killed and waited for

    // Waits for the end: the exit status, or -1 when the process was killed or crashed.
    int wait();
    // Ends the process at once, as kill -9 or a power cut would: it runs nothing more.
    void kill();

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
};

// The path of the running program.
std::string currentProgram();

// The words a shell would make of `line`, with '...' for words holding spaces.
std::vector<std::string> shellWords(const std::string& line);

}  // namespace tavrin::support
