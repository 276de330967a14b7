// tavrin-tool run as a program in a fresh temporary directory: its output, its files and its
// exit status.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/temp_directory.h"
#include "support/tool_run.h"

namespace tavrin::tools::testing {

namespace fs = std::filesystem;
using support::readFile;
using support::ToolRun;

inline std::vector<std::string> split(const std::string& text, char by) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, by)) parts.push_back(part);
    if (!text.empty() && text.back() == by && by == '\t') parts.push_back("");
    return parts;
}

class TavrinTool : public ::testing::Test {
protected:
    ToolRun run(const std::string& args) { return support::runTool(args, dir_); }
    std::string path(const std::string& name) const { return dir_.file(name); }

    // Exit status 1 and exactly one line on stderr, nothing on stdout.
    void expectFailure(const ToolRun& r) {
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.out.empty());
        EXPECT_FALSE(r.err.empty());
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }

    support::TempDirectory dir_{"tavrin-tool"};
};

}  // namespace tavrin::tools::testing
