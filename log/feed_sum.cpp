#include "log/feed_sum.h"

#include "log/controls_suspended.h"
#include "log/feed_filter.h"
#include "platform/data/conversions.h"

namespace tavrin::log {

namespace {

constexpr int kSumWidth = 5;
constexpr int kSumDecimals = 1;
constexpr int kSumBoxCut = 12;

// Every row from the current one, which is the first, to the last.
QString sumFromFirst(platform::TTable& fortable, const FeedFilter& filter) {
    double total = 0;
    platform::TField& dato = fortable.FieldByName(QStringLiteral("DATO"));
    platform::TField& karnr = fortable.FieldByName(QStringLiteral("KARNR"));
    platform::TField& formengde = fortable.FieldByName(QStringLiteral("FORMENGDE"));
    while (!fortable.Eof()) {
        if (filter.matches(dato, karnr)) total += formengde.AsFloat();
        fortable.Next();
    }
    return formatFeedSum(total);
}

}  // namespace

QString formatFeedSum(double total) {
    return platform::FixedStr(total, kSumWidth, kSumDecimals).left(kSumBoxCut);
}

QString feedSum(platform::TTable& fortable, const QString& fra, const QString& til,
                const QString& kar) {
    ControlsSuspended suspended(fortable);
    fortable.First();  // a pending row ends before the texts are read
    return sumFromFirst(fortable, FeedFilter::fromTexts(fra, til, kar));
}

QString feedSum(platform::TTable& fortable, const FeedFilter& filter) {
    ControlsSuspended suspended(fortable);
    fortable.First();
    return sumFromFirst(fortable, filter);
}

}  // namespace tavrin::log
