#include "monitor/info/XPContainer.h"

#include <QAccessible>
#include <QApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using info::PropertyBag;
using info::XPContainer;

namespace {

// 0x00BBGGRR as an ARGB pixel.
QRgb pixel(int bgr)
{
    return qRgb(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

constexpr QRgb kUnpainted = 0xFFFF00FF; // magenta: what the control leaves alone

QImage render(XPContainer &c)
{
    QImage image(c.size(), QImage::Format_RGB32);
    image.fill(kUnpainted);
    c.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The horizontal extent of caption ink (pixels far darker than any gradient) in the header rows.
std::pair<int, int> inkColumns(const QImage &image, int headerHeight)
{
    int left = image.width(), right = -1;
    for (int y = 1; y < headerHeight; ++y)
        for (int x = 1; x < image.width() - 1; ++x)
            if (qGray(image.pixel(x, y)) < 140) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

class XPContainerTest : public ::testing::Test {
protected:
    XPContainerTest() { frame.resize(200, 125); }
    int letterA() const { return QFontMetrics(frame.HeaderFont(), &frame).horizontalAdvance(QLatin1Char('A')); }
    XPContainer frame;
};

TEST_F(XPContainerTest, DefaultsPaintHeaderAndBodyGradientsAtTheirRows)
{
    const QImage image = render(frame);
    const int x = 180; // right of the caption, inside the ring
    EXPECT_EQ(image.pixel(x, 0), pixel(0xDCC1AD)) << "top edge is the ring";
    // Header: 26 stripes from 0xF7E0D3 (under the ring at y 0) to 0xEDC5A7; y 1 is one step in.
    EXPECT_EQ(image.pixel(x, 1), qRgb(209, 223, 247));
    EXPECT_EQ(image.pixel(x, 25), pixel(0xEDC5A7)) << "the header's last stripe is its dark colour";
    // Body: 100 rows from y 25, the stripe at y 45 is 20 steps in: 239-3.8, 244-2.4, 252-0.4.
    EXPECT_EQ(image.pixel(x, 45), qRgb(235, 242, 252));
    EXPECT_EQ(image.pixel(x, 123), qRgb(0xDC, 0xE8, 0xFA)) << "body ends on its dark colour";
    EXPECT_EQ(image.pixel(x, 124), pixel(0xDCC1AD)) << "bottom edge is the ring";

    const auto [left, right] = inkColumns(image, 25);
    EXPECT_GE(left, letterA());
    EXPECT_LE(left, letterA() + 2) << "the caption starts one 'A' from the left edge";
    EXPECT_LT(right, 120);
    EXPECT_EQ(frame.HeaderFont().family(), QStringLiteral("Tahoma"));
    EXPECT_TRUE(frame.HeaderFont().bold());
}

TEST_F(XPContainerTest, RingFollowsTheRoundedOutlineThatClipsTheControl)
{
    frame.show(); // the outline is set on the first show
    const QImage image = render(frame);
    const QRgb ring = pixel(0xDCC1AD);
    for (const QPoint p : {QPoint(100, 0), QPoint(0, 60), QPoint(199, 60), QPoint(100, 124)})
        EXPECT_EQ(image.pixel(p), ring) << p.x() << "," << p.y();
    EXPECT_FALSE(frame.mask().contains(QPoint(0, 0))) << "corner cut by the 10-pixel ellipse";
    EXPECT_FALSE(frame.mask().contains(QPoint(199, 124)));
    EXPECT_TRUE(frame.mask().contains(QPoint(1, 1)));
    EXPECT_EQ(image.pixel(1, 1), ring) << "the ring bends along the corner";
    EXPECT_NE(image.pixel(2, 2), ring);

    frame.setCurvature(0);
    const QImage square = render(frame);
    EXPECT_TRUE(frame.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(frame.mask().contains(QPoint(199, 124)));
    EXPECT_EQ(square.pixel(0, 0), ring);
    EXPECT_EQ(square.pixel(199, 124), ring);
    EXPECT_EQ(square.pixel(1, 1), qRgb(209, 223, 247)) << "inside a square ring, the header";
}

TEST_F(XPContainerTest, CaptionAlignmentsAndIconPlaceTheCaption)
{
    const int a = letterA();
    const int w = QFontMetrics(frame.HeaderFont(), &frame).horizontalAdvance(frame.Caption());

    for (int alignment : {1, 3}) {
        frame.setCaptionAlignment(alignment);
        const auto [left, right] = inkColumns(render(frame), 25);
        EXPECT_LE(right, 200 - a - 1) << alignment;
        EXPECT_GE(right, 200 - a - 4) << "right edge one 'A' from the right, alignment " << alignment;
    }

    frame.setCaptionAlignment(2);
    const auto [cl, cr] = inkColumns(render(frame), 25);
    EXPECT_NEAR((cl + cr) / 2.0, 100, 3) << "centred";
    EXPECT_GE(cl, (200 - w) / 2);

    frame.setCaptionAlignment(0);
    QPixmap icon(16, 16);
    icon.fill(Qt::red);
    frame.setHeaderIcon(icon);
    const QImage image = render(frame);
    EXPECT_EQ(image.pixel(3, 2), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(3 + 22, 2 + 22), qRgb(255, 0, 0)) << "scaled to HeaderHeight - 2 square";
    EXPECT_NE(image.pixel(3 + 23, 12), qRgb(255, 0, 0));
    EXPECT_NE(image.pixel(2, 12), qRgb(255, 0, 0));
    int left = image.width();
    for (int y = 3; y < 24; ++y)
        for (int x = 27; x < 200; ++x)
            if (qGray(image.pixel(x, y)) < 140)
                left = std::min(left, x);
    EXPECT_GE(left, 25 + a);
    EXPECT_LE(left, 25 + a + 2) << "caption starts at HeaderHeight + one 'A'";
}

TEST_F(XPContainerTest, StyleOnePaintsTheBodyOverTheWholeControlWithoutCaption)
{
    frame.setStyle(1);
    const QImage image = render(frame);
    EXPECT_EQ(image.pixel(180, 1), qRgb(0xEF, 0xF4, 0xFC)) << "the body starts at the top";
    // 125 rows from y 0: y 50 is 50 steps of 125 in: 239-7.6, 244-4.8, 252-0.8.
    EXPECT_EQ(image.pixel(180, 50), qRgb(231, 239, 251));
    EXPECT_EQ(inkColumns(image, 25).second, -1) << "no caption";
}

TEST_F(XPContainerTest, ThemesSetTheSixColoursAndUnknownThemesNone)
{
    QSignalSpy changed(&frame, &XPContainer::PropertyChanged);
    frame.setTheme(11);
    EXPECT_EQ(frame.TextColor(), 0x66D5E1u);
    EXPECT_EQ(frame.HeaderLightColor(), 0xE4FAFCu);
    EXPECT_EQ(frame.BorderColor(), 0x95E1EAu);
    QStringList names;
    for (const auto &args : changed)
        names << args.at(0).toString();
    EXPECT_EQ(names, (QStringList{"Theme", "HeaderLightColor", "HeaderDarkColor", "BackLightColor", "BackDarkColor",
                                  "BorderColor", "TextColor"}));
    EXPECT_EQ(render(frame).pixel(180, 1), qRgb(252, 250, 226)) << "one step from 0xE4FAFC to 0xB9EEF4";

    frame.setTheme(12);
    EXPECT_EQ(frame.Theme(), 12);
    EXPECT_EQ(frame.TextColor(), 0x66D5E1u) << "theme 12 changes no colour";
    EXPECT_EQ(frame.BackDarkColor(), 0xDCF7FAu);
}

TEST(XPContainerGradient, FillsOneStripePerPixelAndOnePastTheEnd)
{
    QImage image(8, 8, QImage::Format_RGB32);
    const QRgb blank = qRgb(1, 2, 3);
    const struct {
        int x, y, w, h, fillType;
        std::vector<std::pair<QPoint, QRgb>> expected;
    } cases[] = {
        // Top to bottom over 4 rows: 5 stripes, red 0 -> 200 in steps of 50.
        {1, 1, 3, 4, 0, {{{1, 1}, qRgb(0, 0, 0)}, {{3, 3}, qRgb(100, 0, 0)}, {{2, 5}, qRgb(200, 0, 0)}, {{2, 6}, blank}, {{4, 3}, blank}}},
        // Left to right.
        {1, 1, 4, 2, 1, {{{1, 1}, qRgb(0, 0, 0)}, {{3, 2}, qRgb(100, 0, 0)}, {{5, 1}, qRgb(200, 0, 0)}, {{6, 1}, blank}, {{3, 3}, blank}}},
        // A zero extent paints a single stripe of the start colour.
        {2, 3, 4, 0, 0, {{{2, 3}, qRgb(0, 0, 0)}, {{5, 3}, qRgb(0, 0, 0)}, {{2, 4}, blank}}},
        {2, 3, 0, 4, 7, {{{2, 3}, qRgb(0, 0, 0)}, {{2, 6}, qRgb(0, 0, 0)}, {{3, 3}, blank}}},
    };
    for (const auto &c : cases) {
        image.fill(blank);
        QPainter p(&image);
        XPContainer::FillGradients(p, 0x000000, 0x0000C8, c.x, c.y, c.w, c.h, c.fillType);
        p.end();
        for (const auto &[at, colour] : c.expected)
            EXPECT_EQ(image.pixel(at), colour) << "case " << c.w << "x" << c.h << " type " << c.fillType << " at "
                                               << at.x() << "," << at.y();
    }
}

TEST(XPContainerColours, TranslateColorReadsRgbAndSystemColours)
{
    EXPECT_EQ(XPContainer::TranslateColor(0x00123456), 0x123456);
    const QColor base = QGuiApplication::palette().color(QPalette::Base); // system colour 5, the window
    EXPECT_EQ(XPContainer::TranslateColor(0x80000005), base.red() | base.green() << 8 | base.blue() << 16);
    EXPECT_EQ(XPContainer::TranslateColor(0x80000040), -1) << "no such system colour";
    EXPECT_EQ(XPContainer::TranslateColor(0x40000000), -1);
}

TEST(XPContainerProperties, OnlyChangedPropertiesAreWrittenInOrderAndReadBackWithoutTheTheme)
{
    XPContainer fresh;
    PropertyBag empty;
    fresh.WriteProperties(empty);
    EXPECT_TRUE(empty.entries().isEmpty()) << "defaults are not written";

    XPContainer source;
    source.setHeaderHeight(30);
    source.setCurvature(0);
    source.setCaption(QStringLiteral("TCP Statistics"));
    source.setTheme(3);
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPointSize(11);
    source.setHeaderFont(font);
    QPixmap icon(4, 4);
    icon.fill(Qt::blue);
    source.setHeaderIcon(icon);
    PropertyBag bag;
    source.WriteProperties(bag);
    QStringList names;
    for (const auto &[name, value] : bag.entries())
        names << name;
    EXPECT_EQ(names, (QStringList{"HeaderLightColor", "HeaderDarkColor", "BackLightColor", "BackDarkColor", "BorderColor",
                                  "TextColor", "Caption", "Theme", "HeaderHeight", "HeaderFont", "Curvature", "HeaderIcon"}));

    // Read back under other letter cases, and with the theme table left alone: change a saved colour.
    PropertyBag saved;
    for (const auto &[name, value] : bag.entries())
        saved.write(name.toUpper(), name == QLatin1String("TextColor") ? QVariant::fromValue(0x010203u) : value);
    XPContainer copy;
    copy.ReadProperties(saved);
    EXPECT_EQ(copy.Theme(), 3);
    EXPECT_EQ(copy.TextColor(), 0x010203u) << "the saved colour, not theme 3's";
    EXPECT_EQ(copy.HeaderLightColor(), 0xE0EAE8u);
    EXPECT_EQ(copy.Caption(), QStringLiteral("TCP Statistics"));
    EXPECT_EQ(copy.HeaderHeight(), 30);
    EXPECT_EQ(copy.Curvature(), 0);
    EXPECT_EQ(copy.HeaderFont(), font);
    EXPECT_EQ(copy.HeaderIcon().toImage().pixel(1, 1), qRgb(0, 0, 255));
    EXPECT_EQ(copy.Style(), 0) << "absent: the default";
    EXPECT_EQ(copy.BackGradient(), 0);
}

// What a screen reader hears for the frame: its caption, however it was set.
TEST(XPContainerAccessibility, TheCaptionIsTheFramesAccessibleName)
{
    const auto heard = [](XPContainer &c) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&c);
        return face ? face->text(QAccessible::Name) : QStringLiteral("(none)");
    };
    XPContainer frame;
    EXPECT_EQ(heard(frame), QStringLiteral("XPContainer"));
    frame.setCaption(QStringLiteral("TCP Statistics"));
    EXPECT_EQ(heard(frame), QStringLiteral("TCP Statistics"));

    PropertyBag bag;
    bag.write(QStringLiteral("Caption"), QStringLiteral("- Fixed Information -"));
    frame.ReadProperties(bag);
    EXPECT_EQ(heard(frame), QStringLiteral("- Fixed Information -"));
}

TEST(XPContainerEvents, MouseEventsPassThroughAndALeftClickIsAClick)
{
    XPContainer frame;
    frame.resize(100, 60);
    frame.show();
    QSignalSpy clicks(&frame, &XPContainer::Click);
    QSignalSpy downs(&frame, &XPContainer::MouseDown);
    QSignalSpy ups(&frame, &XPContainer::MouseUp);
    QTest::mouseClick(&frame, Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier, QPoint(30, 40));
    ASSERT_EQ(downs.size(), 1);
    EXPECT_EQ(downs.at(0), (QList<QVariant>{2, 3, 30, 40}));
    EXPECT_EQ(ups.size(), 1);
    EXPECT_EQ(clicks.size(), 0) << "a right click is no Click";
    QTest::mouseClick(&frame, Qt::LeftButton, Qt::NoModifier, QPoint(50, 30));
    EXPECT_EQ(clicks.size(), 1);
    EXPECT_EQ(downs.at(1), (QList<QVariant>{1, 0, 50, 30}));
}

} // namespace
