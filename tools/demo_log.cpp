#include "tools/demo_log.h"

#include <cmath>

#include "engine/date.h"

namespace tavrin::tools {

namespace {
constexpr const char* kFeeds[] = {"SILD", "MAKRELL", "UER", "TØRRFOR", "XXL", "XL"};
constexpr double kPi = 3.14159265358979323846;
double cents(double v) { return std::round(v * 100) / 100; }
}  // namespace

// splitmix64: small, fast and the same on every platform.
std::uint64_t DemoLog::random() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double DemoLog::uniform() { return static_cast<double>(random() >> 11) * 0x1.0p-53; }

DemoRow DemoLog::next() {
    using log::feedLogColumn;
    const std::uint64_t i = index_++;
    const int tank = static_cast<int>(i % kTanks) + 1;
    // The rows spread evenly over the period whatever their number.
    int day = rows_ == 0 ? 0 : static_cast<int>(i * kDays / rows_);
    DemoRow row;
    auto& v = row.values;
    if (uniform() < 0.03) day = std::max(0, day - 1 - below(30));  // registered late
    const std::int64_t firstDay = engine::toJulianDay({2023, 1, 1});
    if (uniform() >= 0.002) v[feedLogColumn("DATO")] = engine::fromJulianDay(firstDay + day);

    v[feedLogColumn("KARNR")] = std::to_string(tank);
    // Each tank has its usual feed and now and then gets another.
    int feed = uniform() < 0.85 ? tank % 6 : below(6);
    v[feedLogColumn("FORTYPE")] = std::string(kFeeds[feed]);
    const double season = 1.0 + 0.4 * std::sin(2 * kPi * (day % 365) / 365.0);
    v[feedLogColumn("FORMENGDE")] = cents((40.0 + 12.0 * tank) * season * (0.8 + 0.4 * uniform()));

    if (uniform() < 0.12) {
        int dead = 1 + (uniform() < 0.05 ? below(200) : below(25));
        v[feedLogColumn("UT_ANTALL")] = static_cast<double>(dead);
        v[feedLogColumn("UT_VEKT")] = cents(dead * (0.8 + 2.7 * uniform()));
    }
    if (uniform() < 0.3) v[feedLogColumn("NR")] = static_cast<double>(1000 + below(9000));
    row.deleted = uniform() < 0.01;
    return row;
}

}  // namespace tavrin::tools
