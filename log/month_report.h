// The monthly report of feed given and fish lost per tank, as farms send it to the authority:
// for each tank with registrations in one calendar month, the feed in total and by feed type,
// the dead fish in number and weight and the number of registrations, and the same for all
// tanks together. A KARNR that reads as a number is that tank (so "2" and "02" are one tank);
// any other KARNR, the empty one too, is a group of its own under its text.
#pragma once

#include <QString>
#include <map>
#include <vector>

#include "platform/data/table.h"

namespace tavrin::log {

struct TankMonth {
    QString tank;  // the tank number, or KARNR's text when it is not a number
    int registrations = 0;
    double feed = 0;
    std::map<QString, double> feedByType;  // by FORTYPE as stored (the empty type too)
    double deadCount = 0;
    double deadWeight = 0;
};

struct MonthReport {
    int year = 0;
    int month = 0;                 // 1 to 12
    std::vector<TankMonth> tanks;  // numeric tanks by number, then the others by their text
    TankMonth allTanks;
    std::vector<QString> feedTypes;  // every type of the month, in order
    // The decimals of FORMENGDE, UT_ANTALL and UT_VEKT, which their sums are shown with.
    int feedDecimals = 0;
    int deadCountDecimals = 0;
    int deadWeightDecimals = 0;
};

// Reads the rows of the month only: fortable is stood on its first day in DATO order and read
// until the first row after its last.
MonthReport buildMonthReport(platform::TTable& fortable, int year, int month);

}  // namespace tavrin::log
