#include "core/clsLineGraph.h"
#include "tests/fakes/RecordingSurface.h"

#include <gtest/gtest.h>

using Shape = fakes::RecordingSurface::Shape;

namespace {

const QColor kGrid(0, 128, 128), kBorder(255, 0, 0), kLine(0, 255, 0), kBack(0, 0, 0);

class LineGraphTest : public ::testing::Test {
protected:
    void bind(fakes::RecordingSurface &surface, int border = 0)
    {
        graph.PictureBox = &surface;
        graph.DataCollection = &series;
        graph.GridColor = kGrid;
        graph.GridVisible = true;
        graph.BorderColor = kBorder;
        graph.BorderSize = static_cast<qint16>(border);
        graph.PicForeground = kLine;
        graph.PicBackground = kBack;
    }

    QList<double> series;
    core::clsLineGraph graph;
};

TEST_F(LineGraphTest, EmptySeriesDrawsBackgroundAndGridOnly)
{
    fakes::RecordingSurface pic(400, 200);
    bind(pic);
    graph.Draw();
    EXPECT_TRUE(pic.redraw);
    EXPECT_EQ(pic.mode, core::PictureSurface::ScalePixels);
    EXPECT_EQ(pic.back, kBack);
    EXPECT_EQ(pic.clears, 1);
    EXPECT_EQ(pic.of(Shape::Rect, kGrid).size(), 30);
    EXPECT_TRUE(pic.of(Shape::Line, kLine).isEmpty());
    EXPECT_TRUE(pic.of(Shape::Rect, kBorder).isEmpty()) << "no border when BorderSize is 0";
}

TEST_F(LineGraphTest, GridFormsTwentyColumnsAndTenRows)
{
    fakes::RecordingSurface pic(400, 200);
    bind(pic);
    graph.Draw();
    const auto grid = pic.of(Shape::Rect, kGrid);
    EXPECT_EQ(grid[0].b, QPointF(20, 200));  // first column's right edge
    EXPECT_EQ(grid[19].b, QPointF(400, 200));
    EXPECT_EQ(grid[20].b, QPointF(400, 20)); // first row's bottom edge
    for (const Shape &s : grid)
        EXPECT_EQ(s.a, QPointF(0, 0));
}

TEST_F(LineGraphTest, ConstantFiveRunsHorizontallyFivePercentAboveTheBottom)
{
    fakes::RecordingSurface pic(400, 200);
    bind(pic);
    series = QList<double>(100, 5.0);
    graph.Draw();
    const auto lines = pic.of(Shape::Line, kLine);
    ASSERT_EQ(lines.size(), 100);
    for (const Shape &s : lines) {
        EXPECT_DOUBLE_EQ(s.b.y(), 0.95 * 200);
        EXPECT_DOUBLE_EQ(s.a.y(), 0.95 * 200);
    }
    EXPECT_DOUBLE_EQ(lines.first().a.x(), 2);     // starts at b + 2
    EXPECT_DOUBLE_EQ(lines.first().b.x(), 2);     // value 1 at x = 2
    EXPECT_DOUBLE_EQ(lines.last().b.x(), 400.0 * 99 / 100 + 2);
}

TEST_F(LineGraphTest, TrimsTheSeriesToItsNewestHundred)
{
    fakes::RecordingSurface pic(400, 200);
    bind(pic);
    for (int i = 0; i < 101; ++i)
        series.push_back(i);
    graph.Draw();
    ASSERT_EQ(series.size(), 100);
    EXPECT_EQ(series.first(), 1);
    EXPECT_EQ(pic.of(Shape::Line, kLine).size(), 100);
}

TEST_F(LineGraphTest, OutOfRangeValuesClampAtTheTopOnlyAndNaNStopsTheLine)
{
    fakes::RecordingSurface pic(400, 200);
    bind(pic, 3);
    series = QList<double>(100, 0.0);
    series[10] = 250;  // flattened against the top margin
    series[20] = -10;  // below the bottom, not clamped
    series[30] = std::numeric_limits<double>::quiet_NaN();
    graph.Draw();
    const auto lines = pic.of(Shape::Line, kLine);
    ASSERT_EQ(lines.size(), 30) << "the line ends before the value that is not a number";
    EXPECT_DOUBLE_EQ(lines[10].b.y(), 3);
    const double innerH = 200 - 6;
    EXPECT_DOUBLE_EQ(lines[20].b.y(), innerH + innerH / 100 * 10);
    EXPECT_DOUBLE_EQ(lines[0].b.y(), innerH);
}

TEST_F(LineGraphTest, BorderOfTwoOnASingleBorderBoxDrawsThreeNestedOutlines)
{
    fakes::RecordingSurface pic(300, 100, core::PictureSurface::BorderFixedSingle);
    bind(pic, 2);
    graph.GridVisible = false;
    graph.Draw();
    const auto border = pic.of(Shape::Rect, kBorder);
    ASSERT_EQ(border.size(), 3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(border[k].a, QPointF(k, k));
        EXPECT_EQ(border[k].b, QPointF(300 - (1 + k), 100 - (1 + k)));
    }
    EXPECT_TRUE(pic.of(Shape::Rect, kGrid).isEmpty());
}

TEST_F(LineGraphTest, ShortSeriesIsDrawnUpToItsLastValue)
{
    fakes::RecordingSurface pic(400, 200);
    bind(pic);
    series = {10, 20, 30};
    graph.Draw();
    EXPECT_EQ(pic.of(Shape::Line, kLine).size(), 3);
}

TEST(LineGraphUnbound, DrawWithoutSurfaceOrSeriesDoesNothingHarmful)
{
    core::clsLineGraph graph;
    graph.Draw();
    fakes::RecordingSurface pic(100, 100);
    graph.PictureBox = &pic;
    graph.GridVisible = true;
    graph.Draw();
    EXPECT_EQ(pic.shapes.size(), 30);
}

} // namespace
