// Numbers of the feeding log as people and spreadsheets read them: fixed point with a decimal
// comma and the decimals of the column they come from, so that 7.04 stays "7,04" and a sum of
// such values shows no binary noise. Plain digits: no thousands separator, no exponent.
#pragma once

#include <QString>
#include <string>

namespace tavrin::log {

inline constexpr char kDecimalComma = ',';

// A stored value with its column's decimals. A value that does not read back the same at that
// many decimals (a file written by a program that ignored them) is given in full instead, so
// that nothing of it is lost. The separator is a decimal comma unless another is given.
void appendStoredDecimal(std::string& out, double value, int decimals,
                         char separator = kDecimalComma);
QString storedDecimalText(double value, int decimals);

// A computed value, such as a sum of stored values, rounded to `decimals` decimals.
QString roundedDecimalText(double value, int decimals);

}  // namespace tavrin::log
