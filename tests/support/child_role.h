// A test that needs a second process starts the test program itself in a child role: a function
// the program runs instead of its tests when started as `PROGRAM --child NAME ARGS...`. Roles are
// defined beside their tests:
//
//   TAVRIN_CHILD_ROLE(AddRows) { ... return 0; }        // args: const std::vector<std::string>&
//   auto child = support::startChild("AddRows", {path, "3"});
//
// The exit status is the role's return value; an exception thrown by it gives status 3.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"

namespace tavrin::support {

using ChildRole = int (*)(const std::vector<std::string>& args);

bool registerChildRole(const char* name, ChildRole role);
// Runs the role `name`: its status; 2 when there is no such role.
int runChildRole(const std::string& name, const std::vector<std::string>& args);

inline ChildProcess startChild(const std::string& role, std::vector<std::string> args,
                               const std::string& outFile = {}, const std::string& errFile = {}) {
    args.insert(args.begin(), {"--child", role});
    return ChildProcess(currentProgram(), args, outFile, errFile);
}

// A signal between processes by a file, where pipes are not shared across systems: one side
// raises it (makes the file), the other waits for it (false when it did not come in time).
inline void raiseSignal(const std::string& path) {
    std::ofstream(path + ".new") << 's';
    std::filesystem::rename(path + ".new", path);
}
inline bool waitForSignal(const std::string& path,
                          std::chrono::milliseconds timeout = std::chrono::minutes(5)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    std::error_code ec;
    while (!std::filesystem::exists(path, ec)) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace tavrin::support

#define TAVRIN_CHILD_ROLE(name)                                        \
    static int name##ChildRole(const std::vector<std::string>& args);  \
    [[maybe_unused]] static const bool name##ChildRoleRegistered =     \
        ::tavrin::support::registerChildRole(#name, &name##ChildRole); \
    static int name##ChildRole([[maybe_unused]] const std::vector<std::string>& args)
