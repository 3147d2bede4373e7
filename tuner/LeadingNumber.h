#pragma once

#include <QString>

namespace tuner {

// The number a text starts with, after leading blanks: an optional sign, digits and a decimal
// part ("1500abc" is 1500, "12.5" is 12.5); 0 when the text starts with no number.
double leadingNumber(const QString &text);

// To the nearest whole number, halves to the even one (2.5 is 2, 3.5 is 4).
double roundHalfEven(double value);

} // namespace tuner
