#include "core/clsLineGraph.h"

#include <cmath>

namespace core {

void clsLineGraph::Draw()
{
    PictureSurface *pic = PictureBox;
    if (!pic)
        return;
    if (!pic->autoRedraw())
        pic->setAutoRedraw(true);
    if (pic->scaleMode() != PictureSurface::ScalePixels)
        pic->setScaleMode(PictureSurface::ScalePixels);
    if (pic->backColor() != PicBackground)
        pic->setBackColor(PicBackground);
    pic->clear();
    const double s = pic->borderStyle();
    const double b = BorderSize;
    const double W = pic->scaleWidth();
    const double H = pic->scaleHeight();

    if (BorderSize > 0) {
        for (int k = 0; k <= BorderSize; ++k)
            pic->drawRectOutline({double(k), double(k)}, {W - (s + k), H - (s + k)}, BorderColor);
    }
    const double innerW = W - 2 * b;
    const double innerH = H - 2 * b;
    if (GridVisible) {
        for (int k = 1; k <= 20; ++k)
            pic->drawRectOutline({b, b}, {innerW / 20 * k, innerH}, GridColor);
        for (int k = 1; k <= 10; ++k)
            pic->drawRectOutline({b, b}, {innerW, innerH / 10 * k}, GridColor);
    }
    if (!DataCollection || DataCollection->isEmpty())
        return;

    QList<double> &series = *DataCollection;
    const double v = innerH / 100;
    while (series.size() > kPoints)
        series.removeFirst();

    QPointF previous(b + 2, innerH - v * series.first());
    for (int k = 1; k <= kPoints && k <= series.size(); ++k) {
        const double value = series[k - 1];
        if (!std::isfinite(value))
            return; // a value that is not a number ends the line there
        double x = innerW * (k - 1) / 100 + 2;
        double y = innerH - v * value;
        if (x < b)
            x = b;
        if (y < b)
            y = b;
        const QPointF point(x, y);
        pic->drawLine(previous, point, PicForeground);
        previous = point;
    }
}

} // namespace core
