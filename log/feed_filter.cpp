#include "log/feed_filter.h"

namespace tavrin::log {

FeedFilter FeedFilter::FromTexts(const QString& fra, const QString& til, const QString& kar) {
    FeedFilter filter;
    filter.tank = platform::StrToIntDef(kar, 0);
    filter.from = platform::StrToDateTime(fra);
    filter.to = platform::StrToDateTime(til);
    return filter;
}

bool FeedFilter::Matches(const platform::TField& dato, const platform::TField& karnr) const {
    const platform::TDateTime day = dato.AsDateTime();
    if (day < from || day > to) return false;
    return tank < 1 || karnr.AsFloat() == tank;
}

}  // namespace tavrin::log
