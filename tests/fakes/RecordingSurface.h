#pragma once

#include "core/PictureSurface.h"

#include <QList>

namespace fakes {

// A drawing surface that lists what was drawn since the last clear.
class RecordingSurface final : public core::PictureSurface {
public:
    struct Shape {
        enum Kind { Line, Rect } kind;
        QPointF a, b;
        QColor color;
    };

    RecordingSurface(double w, double h, int borderStyle = BorderNone) : width(w), height(h), border(borderStyle) {}

    bool autoRedraw() const override { return redraw; }
    void setAutoRedraw(bool on) override { redraw = on; }
    void clear() override { shapes.clear(); ++clears; }
    int borderStyle() const override { return border; }
    int scaleMode() const override { return mode; }
    void setScaleMode(int m) override { mode = m; }
    QColor backColor() const override { return back; }
    void setBackColor(const QColor &c) override { back = c; }
    double scaleWidth() const override { return width; }
    double scaleHeight() const override { return height; }
    void drawLine(QPointF from, QPointF to, const QColor &c) override { shapes.push_back({Shape::Line, from, to, c}); }
    void drawRectOutline(QPointF a, QPointF b, const QColor &c) override { shapes.push_back({Shape::Rect, a, b, c}); }

    QList<Shape> of(Shape::Kind kind, const QColor &color) const
    {
        QList<Shape> out;
        for (const Shape &s : shapes)
            if (s.kind == kind && s.color == color)
                out.push_back(s);
        return out;
    }

    double width, height;
    int border;
    int mode = ScaleTwips;
    bool redraw = false;
    QColor back = Qt::white;
    int clears = 0;
    QList<Shape> shapes;
};

} // namespace fakes
