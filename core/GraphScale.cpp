#include "core/GraphScale.h"

#include <cmath>

namespace GraphScale {

double fullScaleFor(double largestKBps)
{
    double decade = kMinimumKBps;
    for (;;) {
        for (double step : {1.0, 2.0, 5.0}) {
            const double scale = decade * step;
            if (!std::isfinite(largestKBps) || plotValue(largestKBps, scale) <= 100)
                return scale;
        }
        decade *= 10;
    }
}

double plotValue(double kBps, double fullScaleKBps)
{
    const double percent = kBps * 100 / fullScaleKBps;
    return std::floor(std::round(percent * 100) / 100) + 5;
}

} // namespace GraphScale
