#include "log/month_report.h"

#include <cmath>
#include <set>

#include "engine/date.h"
#include "log/decimal_text.h"
#include "log/feed_filter.h"
#include "platform/data/database_error.h"

namespace tavrin::log {

namespace {

// A tank as the report groups and orders rows: numbers first, by value, then texts.
struct TankKey {
    bool isText = false;
    double number = 0;
    QString text;
    bool operator<(const TankKey& other) const {
        if (isText != other.isText) return !isText;
        return isText ? text < other.text : number < other.number;
    }
};

TankKey tankOf(const platform::TField& karnr) {
    try {
        const double number = karnr.AsFloat();
        if (std::isfinite(number)) return {false, number, {}};
    } catch (const platform::EConvertError&) {
    }
    return {true, 0, karnr.AsString()};
}

void add(TankMonth& totals, const QString& type, double feed, double deadCount, double deadWeight) {
    ++totals.registrations;
    totals.feed += feed;
    totals.feedByType[type] += feed;
    totals.deadCount += deadCount;
    totals.deadWeight += deadWeight;
}

FeedFilter monthFilter(int year, int month) {
    const engine::Date first{year, month, 1};
    const engine::Date next =
        month == 12 ? engine::Date{year + 1, 1, 1} : engine::Date{year, month + 1, 1};
    FeedFilter filter;
    filter.from = engine::toDateTime(first);
    filter.to = engine::toDateTime(next) - 1;
    return filter;
}

}  // namespace

MonthReport buildMonthReport(platform::TTable& fortable, int year, int month) {
    const platform::TField& dato = fortable.FieldByName(QStringLiteral("DATO"));
    const platform::TField& karnr = fortable.FieldByName(QStringLiteral("KARNR"));
    const platform::TField& formengde = fortable.FieldByName(QStringLiteral("FORMENGDE"));
    const platform::TField& fortype = fortable.FieldByName(QStringLiteral("FORTYPE"));
    const platform::TField& utAntall = fortable.FieldByName(QStringLiteral("UT_ANTALL"));
    const platform::TField& utVekt = fortable.FieldByName(QStringLiteral("UT_VEKT"));

    MonthReport report;
    report.year = year;
    report.month = month;
    report.feedDecimals = formengde.Decimals();
    report.deadCountDecimals = utAntall.Decimals();
    report.deadWeightDecimals = utVekt.Decimals();

    const FeedFilter filter = monthFilter(year, month);
    std::map<TankKey, TankMonth> tanks;
    std::set<QString> types;
    for (filter.seekPeriod(fortable); !fortable.Eof() && !filter.pastPeriod(dato);
         fortable.Next()) {
        if (!filter.matches(dato, karnr)) continue;
        const QString type = fortype.AsString();
        const double feed = formengde.AsFloat();
        const double deadCount = utAntall.AsFloat();
        const double deadWeight = utVekt.AsFloat();
        const TankKey key = tankOf(karnr);
        TankMonth& totals = tanks[key];
        if (totals.registrations == 0)
            totals.tank = key.isText ? key.text : storedDecimalText(key.number, 0);
        add(totals, type, feed, deadCount, deadWeight);
        add(report.allTanks, type, feed, deadCount, deadWeight);
        types.insert(type);
    }
    for (auto& [key, totals] : tanks) report.tanks.push_back(std::move(totals));
    report.feedTypes.assign(types.begin(), types.end());
    return report;
}

}  // namespace tavrin::log
