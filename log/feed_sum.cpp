#include "log/feed_sum.h"

#include "log/controls_suspended.h"
#include "log/feed_filter.h"
#include "platform/data/conversions.h"

namespace tavrin::log {

namespace {

constexpr int kSumWidth = 5;
constexpr int kSumDecimals = 1;
constexpr int kSumBoxCut = 12;

}  // namespace

QString formatFeedSum(double total) {
    return platform::FixedStr(total, kSumWidth, kSumDecimals).left(kSumBoxCut);
}

QString feedSum(platform::TTable& fortable, const QString& fra, const QString& til,
                const QString& kar) {
    ControlsSuspended suspended(fortable);
    double total = 0;
    fortable.First();
    const FeedFilter filter = FeedFilter::fromTexts(fra, til, kar);

    platform::TField& dato = fortable.FieldByName(QStringLiteral("DATO"));
    platform::TField& karnr = fortable.FieldByName(QStringLiteral("KARNR"));
    platform::TField& formengde = fortable.FieldByName(QStringLiteral("FORMENGDE"));
    while (!fortable.Eof()) {
        if (filter.matches(dato, karnr)) total += formengde.AsFloat();
        fortable.Next();
    }
    return formatFeedSum(total);
}

}  // namespace tavrin::log
