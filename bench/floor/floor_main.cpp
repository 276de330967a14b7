// tavrin_floor sum DIR | dump DIR: the floors of the commands as processes of their own, for
// comparing with `tavrin-tool sum DIR 01.01.1900 31.12.2100` and `tavrin-tool dump DIR` as whole
// processes. sum prints the total of every dated and undated row as the sum box would show it;
// dump writes the same bytes as the tool's dump.
#include <cstdio>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "bench/floor_feed_sum.h"
#include "bench/floor_text.h"

int main(int argc, char** argv) {
    const std::string_view command = argc == 3 ? argv[1] : "";
    if (command != "sum" && command != "dump") {
        std::fprintf(stderr, "usage: tavrin_floor sum DIR | tavrin_floor dump DIR\n");
        return 2;
    }
    try {
        if (command == "sum") {
            const double inf = std::numeric_limits<double>::infinity();
            const auto sum = tavrin::bench::floorFeedSum(argv[2], -inf, inf);
            std::printf("[%5.1f]\n", sum.total);
        } else {
            tavrin::bench::floorDump(argv[2], [](const char* bytes, std::size_t size) {
                if (std::fwrite(bytes, 1, size, stdout) != size) throw std::runtime_error("write");
            });
        }
        if (std::fflush(stdout) != 0) throw std::runtime_error("write");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tavrin_floor: %s\n", e.what());
        return 1;
    }
    return 0;
}
