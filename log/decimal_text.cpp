#include "log/decimal_text.h"

#include <QLocale>
#include <algorithm>

namespace tavrin::log {

namespace {

constexpr int kMostDecimals = 15;  // what a numeric column can hold at all

QString withComma(QString text) {
    // A value that rounds to zero is shown without a minus sign.
    const bool zero = std::all_of(text.cbegin(), text.cend(),
                                  [](QChar c) { return c == u'-' || c == u'0' || c == u'.'; });
    if (zero && text.startsWith(u'-')) text.remove(0, 1);
    text.replace(u'.', kDecimalComma);
    return text;
}

}  // namespace

QString StoredDecimalText(double value, int decimals) {
    const int d = std::clamp(decimals, 0, kMostDecimals);
    const QString fixed = QString::number(value, 'f', d);
    if (fixed.toDouble() == value) return withComma(fixed);
    return withComma(QString::number(value, 'f', QLocale::FloatingPointShortest));
}

QString RoundedDecimalText(double value, int decimals) {
    return withComma(QString::number(value, 'f', std::clamp(decimals, 0, kMostDecimals)));
}

}  // namespace tavrin::log
