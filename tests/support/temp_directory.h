// A fresh folder under the system's temporary one for the test that makes it, named after the
// test and the process so that tests running at the same time never meet, and removed with all
// it holds when the object goes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>  // getpid, which mingw has too

#include <atomic>
#include <cctype>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace tavrin::support {

class TempDirectory {
public:
    explicit TempDirectory(std::string_view prefix = "tavrin") : path_(freshPath(prefix)) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string string() const { return path_.string(); }
    // A path inside the folder ("log/for.dbf"), as text.
    std::string file(std::string_view name) const { return (path_ / name).string(); }

private:
    static std::filesystem::path freshPath(std::string_view prefix) {
        static std::atomic<int> made{0};
        std::string name(prefix);
        if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info())
            name += std::string("-") + test->test_suite_name() + "-" + test->name();
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') c = '_';
        name += "-" + std::to_string(::getpid()) + "-" + std::to_string(++made);
        return std::filesystem::temp_directory_path() / name;
    }

    std::filesystem::path path_;
};

}  // namespace tavrin::support
