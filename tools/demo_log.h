// Plausible feeding-log rows for demonstrations and tests: about three years for twelve tanks,
// the program's feed names, dead fish now and then, mostly in date order with some rows
// registered late, a few without a date, about one in a hundred deleted. The same rows every
// time: the generator has a fixed seed and its own arithmetic.
#pragma once

#include <array>
#include <cstdint>

#include "engine/value.h"
#include "log/feed_log_columns.h"

namespace tavrin::tools {

struct DemoRow {
    // A value for each of the log's columns, in their order (text in UTF-8); Empty leaves the
    // field blank, as it does for a column the generator does not know.
    std::array<engine::Value, log::kFeedLogColumnCount> values;
    bool deleted = false;
};

class DemoLog {
public:
    static constexpr int kTanks = 12;
    static constexpr int kDays = 1096;  // 1 January 2023 to 31 December 2025
    static constexpr std::uint64_t kDefaultRows = std::uint64_t{kDays} * kTanks;

    explicit DemoLog(std::uint64_t rows) : rows_(rows) {}
    DemoRow next();  // row by row, in record order

private:
    std::uint64_t random();
    double uniform();  // [0, 1)
    int below(int n) { return static_cast<int>(uniform() * n); }

    std::uint64_t rows_;
    std::uint64_t index_ = 0;
    std::uint64_t state_ = 0x7A5B1F00DEADF15Full;
};

}  // namespace tavrin::tools
