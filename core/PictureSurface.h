#pragma once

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
};

} // namespace core
