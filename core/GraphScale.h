#pragma once

#include <QList>

// The traffic graphs draw on a fixed 0-100 range. To stay readable at real speeds a window
// maps speeds onto a full scale that follows the traffic in view: the smallest 1-2-5 step
// (in KB/s) at or above the largest speed held, never below 100 KB/s.
namespace GraphScale {

constexpr double kMinimumKBps = 100;

double fullScaleFor(double largestKBps);

// The value the graph plots for a speed: hundredths of the full scale, rounded to two decimals,
// then down to a whole number, plus 5 so that no traffic sits just above the bottom edge.
double plotValue(double kBps, double fullScaleKBps);

} // namespace GraphScale
