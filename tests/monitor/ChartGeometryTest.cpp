#include "monitor/ChartGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const QRectF kFrame(40, 20, 200, 150);

// The chart window's "last second" chart: sent, received, and the fixed reference.
ChartData lastSecond(double sent, double received)
{
    ChartData data;
    data.resize(1, 3);
    data.setValue(1, 1, sent);
    data.setValue(1, 2, received);
    data.setValue(1, 3, 100000);
    return data;
}

class BarHeights : public ::testing::TestWithParam<ChartType> {};

TEST_P(BarHeights, ReceivedGrowthOf200000IsTwiceTheReferenceBar)
{
    const ChartLayout layout = layoutChart(lastSecond(50000, 200000), GetParam(), kFrame);
    const QRectF reference = layout.bar(1, 3);
    ASSERT_GT(reference.height(), 10);
    EXPECT_NEAR(layout.bar(1, 2).height(), 2 * reference.height(), 0.01);
    EXPECT_NEAR(layout.bar(1, 1).height(), reference.height() / 2, 0.01);
    // All stand on the zero line and the tallest reaches no higher than the plot.
    for (int c = 1; c <= 3; ++c) {
        EXPECT_DOUBLE_EQ(layout.bar(1, c).bottom(), layout.baselineY);
        EXPECT_GE(layout.bar(1, c).top(), layout.plot.top() - 1e-9);
    }
    EXPECT_DOUBLE_EQ(layout.baselineY, layout.plot.bottom());
}

TEST_P(BarHeights, BarsSitSideBySideInsideTheFrameWithoutOverlap)
{
    const ChartLayout layout = layoutChart(lastSecond(0, 300000), GetParam(), kFrame);
    for (int c = 1; c <= 3; ++c) {
        const QRectF bar = layout.bar(1, c);
        // The depth faces too must stay inside the frame.
        EXPECT_TRUE(kFrame.contains(bar.topRight() + layout.depth)) << c;
        EXPECT_GE(bar.left(), kFrame.left());
        if (c > 1) { // room for the side face of the bar on the left
            EXPECT_GE(bar.left(), layout.bar(1, c - 1).right() + layout.depth.x());
        }
    }
    EXPECT_EQ(layout.bar(1, 1).height(), 0) << "a zero growth draws a flat bar";
}

INSTANTIATE_TEST_SUITE_P(BothLooks, BarHeights, ::testing::Values(ChartType::Bar2D, ChartType::Bar3D));

TEST(ChartGeometry, ThreeDAddsDepthFacesAndTwoDHasOnlyFronts)
{
    const ChartData data = lastSecond(10, 20);
    const ChartLayout flat = layoutChart(data, ChartType::Bar2D, kFrame);
    const ChartLayout deep = layoutChart(data, ChartType::Bar3D, kFrame);
    EXPECT_TRUE(flat.depth.isNull());
    EXPECT_EQ(flat.faces.size(), 3u);
    EXPECT_GT(deep.depth.x(), 0);
    EXPECT_LT(deep.depth.y(), 0) << "the back plane lies up and to the right";
    EXPECT_EQ(deep.faces.size(), 9u) << "side, top and front of each bar";
    // The front is painted last, over its own depth faces.
    EXPECT_EQ(deep.faces.back().kind, ChartFace::Front);
    EXPECT_LT(deep.plot.width(), flat.plot.width());
}

struct AxisCase {
    double low, high;
    double minimum, maximum, step;
};

void PrintTo(const AxisCase &c, std::ostream *os) { *os << c.low << ".." << c.high; }

class NiceAxis : public ::testing::TestWithParam<AxisCase> {};

TEST_P(NiceAxis, RoundStepsThatHoldTheRange)
{
    const AxisCase c = GetParam();
    const ChartAxis axis = niceAxis(c.low, c.high);
    EXPECT_DOUBLE_EQ(axis.minimum, c.minimum);
    EXPECT_DOUBLE_EQ(axis.maximum, c.maximum);
    EXPECT_DOUBLE_EQ(axis.step, c.step);
}

INSTANTIATE_TEST_SUITE_P(Cases, NiceAxis,
                         ::testing::Values(AxisCase{0, 100000, 0, 100000, 25000},
                                           AxisCase{0, 200000, 0, 200000, 50000},
                                           AxisCase{0, 200001, 0, 300000, 100000},
                                           AxisCase{0, 0, 0, 4, 1},          // nothing yet: whole bytes
                                           AxisCase{0, 3, 0, 3, 1},          // never a fraction of a byte
                                           AxisCase{0, 10, 0, 10, 5},        // 2.5 would split a byte
                                           AxisCase{-1500, 100000, -50000, 100000, 50000},
                                           AxisCase{0, 6e12, 0, 6e12, 2e12}));

TEST(ChartGeometry, HistoryAreaRunsEdgeToEdgeNewestOnTheRight)
{
    ChartData data;
    data.resize(8, 1);
    for (int r = 1; r <= 8; ++r)
        data.setValue(r, 1, r * 1000.0);
    for (ChartType type : {ChartType::Area2D, ChartType::Area3D}) {
        const ChartLayout layout = layoutChart(data, type, kFrame);
        ASSERT_EQ(layout.areas.size(), 1u);
        ASSERT_EQ(layout.rowX.size(), 8u);
        EXPECT_TRUE(layout.bars.empty());
        const QPolygonF &area = layout.areas[0];
        ASSERT_EQ(area.size(), 10) << "baseline, eight points, baseline";
        EXPECT_DOUBLE_EQ(area[1].x(), layout.plot.left());
        EXPECT_DOUBLE_EQ(area[8].x(), layout.plot.right());
        EXPECT_NEAR(area[8].y(), layout.yFor(8000), 1e-9);
        EXPECT_LT(area[8].y(), area[1].y()) << "row 8 holds the largest value, so it stands highest";
        EXPECT_DOUBLE_EQ(area[0].y(), layout.baselineY);
        if (isThreeD(type)) {
            EXPECT_EQ(layout.faces.size(), 7u + 1u + 1u) << "seven top bands, the end side, the front";
        }
    }
}

TEST(ChartGeometry, NegativeAndNonFiniteValuesStayOnTheScale)
{
    ChartData data;
    data.resize(1, 3);
    data.setValue(1, 1, -50000);
    data.setValue(1, 2, std::numeric_limits<double>::quiet_NaN());
    data.setValue(1, 3, 100000);
    const ChartLayout layout = layoutChart(data, ChartType::Bar2D, kFrame);
    EXPECT_LT(layout.baselineY, layout.plot.bottom());
    EXPECT_DOUBLE_EQ(layout.bar(1, 1).top(), layout.baselineY) << "a negative bar hangs from the zero line";
    EXPECT_NEAR(layout.bar(1, 1).height(), layout.bar(1, 3).height() / 2, 0.01);
    EXPECT_EQ(layout.bar(1, 2).height(), 0);
    for (const ChartFace &face : layout.faces)
        for (QPointF p : face.polygon)
            EXPECT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()));
}

TEST(ChartData, ResizeKeepsWhatFitsAndIgnoresCellsOutside)
{
    ChartData data;
    data.resize(2, 2);
    data.setValue(2, 2, 7);
    data.setValue(1, 1, 3);
    data.setValue(3, 1, 99); // outside: ignored
    data.setColumnLabel(2, "b");
    data.resize(3, 2);
    EXPECT_EQ(data.value(2, 2), 7);
    EXPECT_EQ(data.value(1, 1), 3);
    EXPECT_EQ(data.value(3, 1), 0);
    EXPECT_EQ(data.columnLabel(2), "b");
    data.resize(0, 1);
    EXPECT_EQ(data.rowCount(), 1);
    EXPECT_EQ(data.value(1, 1), 3);
    EXPECT_EQ(data.value(1, 2), 0);
}

} // namespace
