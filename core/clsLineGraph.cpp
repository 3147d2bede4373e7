#include "core/clsLineGraph.h"

#include <QDataStream>
#include <QIODevice>

#include <cmath>

namespace core {

namespace {

// Everything the background, border and grid depend on: equal keys draw equal backdrops.
QByteArray backdropKey(double W, double H, int s, const clsLineGraph &g)
{
    QByteArray key;
    QDataStream out(&key, QIODevice::WriteOnly);
    out << W << H << s << g.BorderSize << g.BorderColor.rgba() << g.GridVisible << g.GridColor.rgba()
        << g.PicBackground.rgba();
    return key;
}

// Ends the surface's batch on every way out of Draw.
struct Batch {
    PictureSurface *pic;
    explicit Batch(PictureSurface *p) : pic(p) { pic->beginBatch(); }
    ~Batch() { pic->endBatch(); }
    Batch(const Batch &) = delete;
    Batch &operator=(const Batch &) = delete;
};

} // namespace

void clsLineGraph::Draw()
{
    PictureSurface *pic = PictureBox;
    if (!pic)
        return;
    const Batch batch(pic);
    if (!pic->autoRedraw())
        pic->setAutoRedraw(true);
    if (pic->scaleMode() != PictureSurface::ScalePixels)
        pic->setScaleMode(PictureSurface::ScalePixels);
    if (pic->backColor() != PicBackground)
        pic->setBackColor(PicBackground);
    const double s = pic->borderStyle();
    const double b = BorderSize;
    const double W = pic->scaleWidth();
    const double H = pic->scaleHeight();
    const double innerW = W - 2 * b;
    const double innerH = H - 2 * b;

    // Background, border and grid only change with the size or the properties: a surface that
    // kept them from an earlier call puts them back instead of having 30 outlines drawn again.
    const QByteArray backdrop = backdropKey(W, H, int(s), *this);
    if (!pic->restoreBackdrop(backdrop)) {
        pic->clear();
        if (BorderSize > 0) {
            for (int k = 0; k <= BorderSize; ++k)
                pic->drawRectOutline({double(k), double(k)}, {W - (s + k), H - (s + k)}, BorderColor);
        }
        if (GridVisible) {
            for (int k = 1; k <= 20; ++k)
                pic->drawRectOutline({b, b}, {innerW / 20 * k, innerH}, GridColor);
            for (int k = 1; k <= 10; ++k)
                pic->drawRectOutline({b, b}, {innerW, innerH / 10 * k}, GridColor);
        }
        pic->keepBackdrop(backdrop);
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
