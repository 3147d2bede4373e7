#pragma once

#include <QList>

// The traffic graphs draw on a fixed 0-100 range. To stay readable at real speeds a window maps
// speeds onto a full scale that follows the traffic in view: the smallest 1-2-5 step (in KB/s),
// never below 100 KB/s, on which the largest speed held plots at or below 100 with the 5 the plot
// adds, so the line never sits on the top edge.
namespace GraphScale {

constexpr double kMinimumKBps = 100;

double fullScaleFor(double largestKBps);

// The value the graph plots for a speed: hundredths of the full scale, rounded to two decimals,
// then down to a whole number, plus 5 so that no traffic sits just above the bottom edge.
double plotValue(double kBps, double fullScaleKBps);

} // namespace GraphScale
