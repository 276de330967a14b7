// A file-size limit (ulimit -f) does not kill tavrin-tool halfway through a write: the write
// fails, the error says why, and nothing half-made is left behind.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "support/files.h"
#include "support/temp_directory.h"

namespace {

TEST(FileSizeLimit, AWriteBeyondTheLimitIsAnErrorNotASilentKill) {
    tavrin::support::TempDirectory scratch("tavrin-ulimit");
    const std::string log = scratch.file("log"), out = scratch.file("out"),
                      err = scratch.file("err");
    const std::string command = "(ulimit -f 16; '" + std::string(TAVRIN_TOOL) +
                                "' create --rows 20000 '" + log + "') >'" + out + "' 2>'" + err +
                                "'";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw)) << "killed by a signal";
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    const std::string text = tavrin::support::readFile(err);
    EXPECT_NE(text.find("større enn systemet tillater"), std::string::npos) << text;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(log) / "for.dbf"));
}

}  // namespace
