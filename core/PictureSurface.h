#pragma once

#include <QByteArray>
#include <QColor>
#include <QPointF>

namespace core {

// What the line graph needs of a drawing surface. Coordinates are pixels, fractional allowed.
class PictureSurface {
public:
    enum BorderStyle { BorderNone = 0, BorderFixedSingle = 1 };
    enum ScaleMode { ScaleUser = 0, ScaleTwips = 1, ScalePixels = 3 };

    virtual ~PictureSurface() = default;
    virtual bool autoRedraw() const = 0; // keeps the drawing when the surface is covered
    virtual void setAutoRedraw(bool on) = 0;
    virtual void clear() = 0;            // fills with the background colour
    virtual int borderStyle() const = 0;
    virtual int scaleMode() const = 0;
    virtual void setScaleMode(int mode) = 0;
    virtual QColor backColor() const = 0;
    virtual void setBackColor(const QColor &color) = 0;
    virtual double scaleWidth() const = 0;  // inner width in pixels
    virtual double scaleHeight() const = 0; // inner height in pixels
    virtual void drawLine(QPointF from, QPointF to, const QColor &color) = 0;
    virtual void drawRectOutline(QPointF corner1, QPointF corner2, const QColor &color) = 0;

    // Drawing between beginBatch() and endBatch() may go through one painter and be shown once,
    // at the end. Every drawing call stays valid outside a batch.
    virtual void beginBatch() {}
    virtual void endBatch() {}
    // A surface may keep what is drawn so far under `key` and put it back later instead of
    // having it drawn again: restoreBackdrop() says whether it did. A surface that keeps
    // nothing always answers false.
    virtual void keepBackdrop(const QByteArray &key) { Q_UNUSED(key); }
    virtual bool restoreBackdrop(const QByteArray &key)
    {
        Q_UNUSED(key);
        return false;
    }
};

} // namespace core
