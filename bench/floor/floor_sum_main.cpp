// tavrin_floor_sum DIR: the floor of the feed sum as a process of its own, for comparing with
// `tavrin-tool sum DIR 01.01.1900 31.12.2100` as a whole process: the total of every dated and
// undated row, printed as the sum box would show it.
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>

#include "bench/floor_feed_sum.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tavrin_floor_sum DIR\n");
        return 2;
    }
    try {
        const double inf = std::numeric_limits<double>::infinity();
        const auto sum = tavrin::bench::floorFeedSum(argv[1], -inf, inf);
        std::printf("[%5.1f]\n", sum.total);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tavrin_floor_sum: %s\n", e.what());
        return 1;
    }
    return 0;
}
