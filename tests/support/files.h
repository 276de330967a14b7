// Whole files read and written by tests, and the fixtures of tests/fixtures/ (its README says
// where each came from). A file that cannot be read throws, so that a test never goes on with
// nothing where it expected bytes: the test fails, naming the file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::support {

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// tests/fixtures/<name>, e.g. "feeding-log-dtos/for.dbf".
inline std::filesystem::path fixturePath(std::string_view name) {
    return std::filesystem::path(TAVRIN_FIXTURES) / name;
}

inline std::vector<std::uint8_t> readFixture(std::string_view name) {
    const std::string bytes = readFile(fixturePath(name));
    return {bytes.begin(), bytes.end()};
}

// Copies a fixture to `to`, writable by its owner (as a log the program works on is).
inline void copyFixture(std::string_view name, const std::filesystem::path& to) {
    namespace fs = std::filesystem;
    fs::copy_file(fixturePath(name), to, fs::copy_options::overwrite_existing);
    fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
}

// The small feeding log another dBASE engine wrote (300 rows, DATO tag), as for.dbf and for.mdx
// in directory.
inline void copyFixtureLog(const std::filesystem::path& directory) {
    std::filesystem::create_directories(directory);
    for (const char* name : {"for.dbf", "for.mdx"})
        copyFixture(std::string("feeding-log-dtos/") + name, directory / name);
}

}  // namespace tavrin::support
