#include "log/daily_totals.h"

#include <cmath>

namespace tavrin::log {

std::vector<DayTotals> dailyTotals(platform::TTable& fortable, const FeedFilter& filter) {
    const double first = std::ceil(filter.from);
    const double last = std::floor(filter.to);
    std::vector<DayTotals> days;
    if (!std::isfinite(first) || !std::isfinite(last) || first > last) return days;
    days.resize(static_cast<std::size_t>(last - first) + 1);
    for (std::size_t i = 0; i < days.size(); ++i) days[i].day = first + static_cast<double>(i);

    const platform::TField& dato = fortable.FieldByName(QStringLiteral("DATO"));
    const platform::TField& karnr = fortable.FieldByName(QStringLiteral("KARNR"));
    const platform::TField& formengde = fortable.FieldByName(QStringLiteral("FORMENGDE"));
    const platform::TField& utAntall = fortable.FieldByName(QStringLiteral("UT_ANTALL"));
    for (filter.seekPeriod(fortable); !fortable.Eof() && !filter.pastPeriod(dato);
         fortable.Next()) {
        if (!filter.matches(dato, karnr)) continue;
        DayTotals& day = days[static_cast<std::size_t>(dato.AsDateTime() - first)];
        day.feed += formengde.AsFloat();
        day.deadCount += utAntall.AsFloat();
        ++day.registrations;
    }
    return days;
}

}  // namespace tavrin::log
