// The main of every test program: the tests, or with `--child NAME ARGS...` one child role
// (child_role.h) that a test started in a process of its own.
#include <gtest/gtest.h>

#include <exception>
#include <map>
#include <string>
#include <vector>

#include "support/child_role.h"

namespace tavrin::support {

namespace {
std::map<std::string, ChildRole>& roles() {
    static std::map<std::string, ChildRole> registered;
    return registered;
}
}  // namespace

bool registerChildRole(const char* name, ChildRole role) {
    roles()[name] = role;
    return true;
}

int runChildRole(const std::string& name, const std::vector<std::string>& args) {
    const auto found = roles().find(name);
    if (found == roles().end()) return 2;
    try {
        return found->second(args);
    } catch (const std::exception&) {
        return 3;
    }
}

}  // namespace tavrin::support

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "--child")
        return tavrin::support::runChildRole(argv[2],
                                             std::vector<std::string>(argv + 3, argv + argc));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
