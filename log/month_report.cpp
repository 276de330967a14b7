#include "log/month_report.h"

#include <cmath>
#include <optional>

#include "engine/date.h"
#include "log/decimal_text.h"
#include "log/feed_filter.h"
#include "log/stored_text_slots.h"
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

// One group's sums as its rows come, the feed by the slot of its type; a type stays absent
// from a group until one of the group's rows has it.
struct Sums {
    QString tank;
    int registrations = 0;
    double feed = 0;
    std::vector<std::optional<double>> feedByType;
    double deadCount = 0;
    double deadWeight = 0;

    void add(int type, double rowFeed, double rowDeadCount, double rowDeadWeight) {
        ++registrations;
        feed += rowFeed;
        if (static_cast<std::size_t>(type) >= feedByType.size()) feedByType.resize(type + 1);
        feedByType[type] = feedByType[type].value_or(0.0) + rowFeed;
        deadCount += rowDeadCount;
        deadWeight += rowDeadWeight;
    }

    TankMonth month(const std::vector<QString>& typeNames) && {
        TankMonth totals{std::move(tank), registrations, feed, {}, deadCount, deadWeight};
        for (std::size_t type = 0; type < feedByType.size(); ++type)
            if (feedByType[type]) totals.feedByType.emplace(typeNames[type], *feedByType[type]);
        return totals;
    }
};

// The slot of key in given, a new one (next) when it has none.
template <class Key>
int slotFor(std::map<Key, int>& given, Key key, std::size_t next) {
    return given.try_emplace(std::move(key), static_cast<int>(next)).first->second;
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

    // Each distinct stored FORTYPE and KARNR is read as text (and the tank as a number) once;
    // types that read alike share a slot, and so do tanks that read as one number.
    std::map<QString, int> typeSlots;
    std::vector<QString> typeNames;
    StoredTextSlots storedTypes;
    const auto typeOf = [&](const platform::TField& field) {
        QString text = field.AsString();
        const int slot = slotFor(typeSlots, text, typeNames.size());
        if (static_cast<std::size_t>(slot) == typeNames.size())
            typeNames.push_back(std::move(text));
        return slot;
    };
    std::map<TankKey, int> tankSlots;  // in the report's order of tanks
    std::vector<Sums> tanks;
    StoredTextSlots storedTanks;
    const auto tankSlotOf = [&](const platform::TField& field) {
        TankKey key = tankOf(field);
        const QString name = key.isText ? key.text : storedDecimalText(key.number, 0);
        const int slot = slotFor(tankSlots, std::move(key), tanks.size());
        if (static_cast<std::size_t>(slot) == tanks.size()) tanks.emplace_back().tank = name;
        return slot;
    };
    Sums allTanks;

    const FeedFilter filter = monthFilter(year, month);
    for (filter.seekPeriod(fortable); !fortable.Eof() && !filter.pastPeriod(dato);
         fortable.Next()) {
        if (!filter.matches(dato, karnr)) continue;
        const int type = storedTypes.slotOf(fortype, typeOf);
        const double feed = formengde.AsFloat();
        const double deadCount = utAntall.AsFloat();
        const double deadWeight = utVekt.AsFloat();
        const int tank = storedTanks.slotOf(karnr, tankSlotOf);
        tanks[tank].add(type, feed, deadCount, deadWeight);
        allTanks.add(type, feed, deadCount, deadWeight);
    }
    for (const auto& [key, slot] : tankSlots)
        report.tanks.push_back(std::move(tanks[slot]).month(typeNames));
    report.allTanks = std::move(allTanks).month(typeNames);
    for (const auto& [type, feed] : report.allTanks.feedByType) report.feedTypes.push_back(type);
    return report;
}

}  // namespace tavrin::log
