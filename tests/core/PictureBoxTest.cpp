// The picture box draws a graph through one painter per Draw, puts back the background and grid
// it kept instead of drawing them again, and draws the graph's line over them when it paints: the
// pixels, in its picture and on screen, must be those of drawing every call on its own, whatever
// changed between two Draws.
#include "core/PictureBox.h"
#include "core/clsLineGraph.h"

#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// Hands each call to a picture box on its own, with no batch and no kept backdrop.
class OneCallAtATime final : public core::PictureSurface {
public:
    explicit OneCallAtATime(core::PictureBox &box) : m_box(box) {}
    bool autoRedraw() const override { return m_box.autoRedraw(); }
    void setAutoRedraw(bool on) override { m_box.setAutoRedraw(on); }
    void clear() override { m_box.clear(); }
    int borderStyle() const override { return m_box.borderStyle(); }
    int scaleMode() const override { return m_box.scaleMode(); }
    void setScaleMode(int mode) override { m_box.setScaleMode(mode); }
    QColor backColor() const override { return m_box.backColor(); }
    void setBackColor(const QColor &color) override { m_box.setBackColor(color); }
    double scaleWidth() const override { return m_box.scaleWidth(); }
    double scaleHeight() const override { return m_box.scaleHeight(); }
    void drawLine(QPointF from, QPointF to, const QColor &color) override { m_box.drawLine(from, to, color); }
    void drawRectOutline(QPointF a, QPointF b, const QColor &color) override { m_box.drawRectOutline(a, b, color); }

private:
    core::PictureBox &m_box;
};

struct Change {
    const char *what;
    std::function<void(core::clsLineGraph &, core::PictureBox &, QList<double> &)> apply;
};

TEST(PictureBoxTest, BatchedDrawingWithAKeptBackdropGivesTheSamePixelsAsSingleCalls)
{
    core::PictureBox fast, plain;
    OneCallAtATime plainSurface(plain);
    QList<double> fastSeries, plainSeries;
    core::clsLineGraph fastGraph, plainGraph;
    const auto bind = [](core::clsLineGraph &g, core::PictureSurface *surface, QList<double> *series) {
        g.PictureBox = surface;
        g.DataCollection = series;
        g.PicBackground = QColor(0, 0, 0);
        g.PicForeground = QColor(0, 255, 0);
        g.BorderColor = QColor(255, 0, 0);
        g.GridColor = QColor(0, 128, 128);
        g.GridVisible = true;
    };
    bind(fastGraph, &fast, &fastSeries);
    bind(plainGraph, &plainSurface, &plainSeries);

    const auto wave = [](int shift) {
        QList<double> s;
        for (int i = 0; i < 101; ++i)
            s << 50 + 45 * std::sin((i + shift) / 7.0);
        return s;
    };
    const Change changes[] = {
        {"first draw", [&](auto &, auto &, auto &s) { s = wave(0); }},
        {"new values, same backdrop", [&](auto &, auto &, auto &s) { s = wave(3); }},
        {"again", [&](auto &, auto &, auto &s) { s = wave(9); }},
        {"grid colour", [&](auto &g, auto &, auto &) { g.GridColor = QColor(200, 200, 0); }},
        {"border of two", [&](auto &g, auto &, auto &) { g.BorderSize = 2; }},
        {"border style", [&](auto &, auto &box, auto &) { box.setBorderStyle(core::PictureSurface::BorderNone); }},
        {"resized", [&](auto &, auto &box, auto &s) {
             box.resize(311, 97);
             s = wave(4);
         }},
        {"background", [&](auto &g, auto &, auto &) { g.PicBackground = QColor(20, 20, 60); }},
        {"no grid", [&](auto &g, auto &, auto &) { g.GridVisible = false; }},
        {"grid back", [&](auto &g, auto &, auto &) { g.GridVisible = true; }},
        {"empty series", [&](auto &, auto &, auto &s) { s.clear(); }},
        {"line ends at a value that is not a number", [&](auto &, auto &, auto &s) {
             s = wave(1);
             s[40] = std::numeric_limits<double>::quiet_NaN();
         }},
        {"after the early end", [&](auto &, auto &, auto &s) { s = wave(2); }},
    };
    fast.resize(379, 116);
    plain.resize(379, 116);
    for (const Change &c : changes) {
        SCOPED_TRACE(c.what);
        c.apply(fastGraph, fast, fastSeries);
        c.apply(plainGraph, plain, plainSeries);
        fastGraph.Draw();
        plainGraph.Draw();
        const QImage a = fast.image(), b = plain.image();
        ASSERT_EQ(a.size(), b.size());
        int differing = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                differing += a.pixel(x, y) != b.pixel(x, y);
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(fastSeries, plainSeries);
        // On screen too: the box paints its picture inside its border.
        const int inset = fast.borderStyle() == core::PictureSurface::BorderFixedSingle ? 1 : 0;
        const QImage shown = fast.grab().toImage().convertToFormat(QImage::Format_RGB32).copy(
            QRect(QPoint(inset, inset), a.size()));
        EXPECT_TRUE(shown == a.convertToFormat(QImage::Format_RGB32)) << "the widget shows another picture";
    }
}

// Counts the paint events one widget gets.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

TEST(PictureBoxTest, ADrawThatChangesNoPixelAsksForNoRepaint)
{
    core::PictureBox box;
    box.resize(200, 80);
    QList<double> series(100, 5.0);
    core::clsLineGraph graph;
    graph.PictureBox = &box;
    graph.DataCollection = &series;
    graph.PicForeground = QColor(0, 255, 0);
    graph.GridColor = QColor(0, 128, 128);
    graph.GridVisible = true;
    box.show();
    graph.Draw();
    QCoreApplication::processEvents();

    PaintCounter counter;
    box.installEventFilter(&counter);
    series << 5.0; // a quiet graph: the same picture again
    graph.Draw();
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);

    series << 60.0;
    graph.Draw();
    QCoreApplication::processEvents();
    EXPECT_GE(counter.paints, 1) << "a changed picture is shown";

    // Drawn on outside a Draw: the next Draw puts its picture back on screen.
    box.drawLine({0, 0}, {150, 70}, QColor(255, 0, 0));
    QCoreApplication::processEvents();
    const int before = counter.paints;
    graph.Draw();
    QCoreApplication::processEvents();
    EXPECT_GT(counter.paints, before);
}

} // namespace
