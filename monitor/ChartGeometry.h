#pragma once

#include "monitor/ChartData.h"

#include <QPolygonF>
#include <QRectF>

#include <vector>

// The four looks of a chart. The 3D ones are a drawn depth effect on a flat picture.
enum class ChartType { Bar2D, Bar3D, Area2D, Area3D };

inline bool isThreeD(ChartType type) { return type == ChartType::Bar3D || type == ChartType::Area3D; }
inline bool isArea(ChartType type) { return type == ChartType::Area2D || type == ChartType::Area3D; }

// The value scale: minimum at the bottom of the plot, maximum at the top, a tick every step.
struct ChartAxis {
    double minimum = 0.0;
    double maximum = 1.0;
    double step = 1.0;
};

// A scale that holds low..high in about `steps` round steps (1, 2, 2.5 or 5 times a power of
// ten), never finer than minimumStep and never a step that is not a multiple of it. An empty
// range (all values equal) still gets `steps` steps above it.
ChartAxis niceAxis(double low, double high, int steps = 4, double minimumStep = 1.0);

// The scale for a chart's values: always includes 0, so bars stand on a zero baseline.
ChartAxis axisFor(const ChartData &data);

// One filled polygon of the picture. Top and Side only exist in 3D.
struct ChartFace {
    enum Kind { Front, Top, Side };
    Kind kind = Front;
    int column = 1; // the series it belongs to, for its colour
    QPolygonF polygon;
};

struct ChartTick {
    double value = 0.0;
    double y = 0.0; // on the front plane, pixels
};

// Where everything of a chart goes, in widget pixels.
struct ChartLayout {
    QRectF plot;            // the front plane: axis.minimum at its bottom edge, axis.maximum at its top
    QPointF depth;          // from the front plane to the back plane: right and up; (0, 0) in 2D
    double baselineY = 0.0; // y of the value 0
    ChartAxis axis;
    std::vector<ChartTick> ticks;
    std::vector<QRectF> bars;     // front face of every bar, row by row; empty for area charts
    std::vector<QPolygonF> areas; // front face of every column's area; empty for bar charts
    std::vector<double> rowX;     // x of each row's label
    std::vector<ChartFace> faces; // every polygon to fill, in painting order (back to front)
    int columns = 1;

    // Front face of the bar at a 1-based row and column; an empty rectangle if there is none.
    QRectF bar(int row, int column) const;
    // y on the front plane for a value.
    double yFor(double value) const;
};

// Lays out a chart's values in `frame` (the room left for the plot once labels and caption have
// theirs). Non-finite values count as 0. Bars of a row stand side by side, centred in the row's
// slot; areas run from the first row at the left edge to the last at the right.
ChartLayout layoutChart(const ChartData &data, ChartType type, const QRectF &frame);
