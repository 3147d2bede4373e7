#pragma once

#include "core/PictureSurface.h"

#include <QColor>
#include <QList>

namespace core {

// Draws the newest 100 values of a series as a line over a 20 x 10 grid, on a fixed range:
// 0 on the bottom edge, 100 on the top. The owner keeps the series and the surface alive.
class clsLineGraph {
public:
    QColor GridColor;
    bool GridVisible = false;
    QColor BorderColor;
    qint16 BorderSize = 0; // pixels; also the margin kept free on every side
    QColor PicForeground;
    QColor PicBackground;
    QList<double> *DataCollection = nullptr; // oldest first
    PictureSurface *PictureBox = nullptr;

    // Repaints everything and trims the series to its newest 100 values. Never fails loudly:
    // without a surface or series it draws what it can.
    void Draw();

    static constexpr int kPoints = 100;
};

} // namespace core
