#include "tuner/LeadingNumber.h"

#include <QRegularExpression>

#include <cfenv>
#include <cmath>

namespace tuner {

double leadingNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral(R"(^[ \t]*([-+]?(\d+\.?\d*|\.\d+)))"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? match.captured(1).toDouble() : 0.0;
}

double roundHalfEven(double value)
{
    // nearbyint follows the rounding mode, which is to-nearest-even unless someone changed it.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(value);
    std::fesetround(saved);
    return rounded;
}

} // namespace tuner
