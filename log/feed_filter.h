// Which rows of the feeding log a question is about: those whose DATO lies in a closed period,
// and, when a tank number of 1 or more is given, whose KARNR reads as that number. The feed sum,
// the export, the monthly report and the chart all choose their rows with this one filter.
#pragma once

#include <QString>
#include <limits>

#include "platform/data/conversions.h"
#include "platform/data/field.h"

namespace tavrin::log {

struct FeedFilter {
    // Both days included; the defaults take every row, the undated ones (day 0) too.
    platform::TDateTime from = -std::numeric_limits<double>::infinity();
    platform::TDateTime to = std::numeric_limits<double>::infinity();
    double tank = 0;  // below 1: all tanks

    // As the sum panel's three boxes are read: the tank as a whole number (anything else is 0),
    // then the from and the to date under the regional settings (EConvertError when not a date).
    static FeedFilter fromTexts(const QString& fra, const QString& til, const QString& kar);

    // Tests the current row: the date first, the tank only for a row inside the period. A tank
    // given and a KARNR that is not a number throws EConvertError.
    bool matches(const platform::TField& dato, const platform::TField& karnr) const {
        const platform::TDateTime day = dato.AsDateTime();
        if (day < from || day > to) return false;
        return tank < 1 || karnr.AsFloat() == tank;
    }

    // For the commands that read only their period: stands fortable (in DATO order) on the
    // first row that can lie in the period, and tells the row after its last. The rows between
    // are those a scan from the first row would test; the filter still chooses among them.
    void seekPeriod(platform::TTable& fortable) const;
    bool pastPeriod(const platform::TField& dato) const { return dato.AsDateTime() > to; }
};

}  // namespace tavrin::log
