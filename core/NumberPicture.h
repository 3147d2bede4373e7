#pragma once

#include <QLocale>
#include <QString>

namespace core {

// Formats a number with a picture such as "###,###,###,###,#0.#0 Kb/S":
// - text before the first and after the last placeholder is copied unchanged (blanks included);
// - the value is rounded, halves away from zero, to as many decimals as the picture has
//   placeholders (`#` or `0`) after its point, or to a whole number without a point; rounding
//   works on the value's shortest decimal form, so 1.005 rounds to 1.01 as a person expects;
// - in the integer part a comma turns on thousands grouping with the locale's separator, each `0`
//   is a digit always shown, `#` shows only significant digits (all-`#` shows zero as nothing);
// - after the point, digits up to the last `0` are always shown, further ones only when not zero;
// - a negative value gets a leading minus sign (none when it rounds to zero).
QString formatNumber(double value, const QString &picture, const QLocale &locale = QLocale());

} // namespace core
