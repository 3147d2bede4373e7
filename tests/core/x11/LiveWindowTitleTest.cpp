// A live title goes to X as the window's two name properties, on whichever native window the
// widget has, while the window keeps the name it was given.
#include "core/LiveWindowTitle.h"
#include "tests/support/XProperty.h"

#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

using testing_support::xWindowProperty;

struct Shown {
    QByteArray utf8, latin1;
};

Shown shownTitle(const QWidget &window)
{
    return {xWindowProperty(window, "_NET_WM_NAME"), xWindowProperty(window, "WM_NAME")};
}

class LiveWindowTitleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "runs on an X display";
        window.setWindowTitle(QStringLiteral("Tellurate"));
        window.resize(200, 100);
    }
    void show()
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QWidget window;
    core::LiveWindowTitle *title = new core::LiveWindowTitle(&window);
};

TEST_F(LiveWindowTitleTest, ATextGoesToBothNamePropertiesAndTheWindowKeepsItsName)
{
    show();
    title->setText(QStringLiteral("Top download speed: 1.00 Kb/S | Average upload speed: 0.50 Kb/S"));
    Shown shown = shownTitle(window);
    EXPECT_EQ(shown.utf8, "Top download speed: 1.00 Kb/S | Average upload speed: 0.50 Kb/S");
    EXPECT_EQ(shown.latin1, shown.utf8);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tellurate"));

    // UTF-8 where it is UTF-8; WM_NAME holds Latin-1.
    title->setText(QStringLiteral("Déjà 12 KB \u2192 5"));
    shown = shownTitle(window);
    EXPECT_EQ(QString::fromUtf8(shown.utf8), QStringLiteral("Déjà 12 KB \u2192 5"));
    EXPECT_EQ(shown.latin1, QByteArray("D\xe9j\xe0 12 KB ? 5"));
}

TEST_F(LiveWindowTitleTest, ATextSetBeforeTheWindowIsShownOrOnANewNativeWindowIsShownThere)
{
    title->setText(QStringLiteral("1,234 KB"));
    show();
    EXPECT_EQ(shownTitle(window).utf8, "1,234 KB");

    // A new native window, which Qt names after windowTitle().
    const WId before = window.internalWinId();
    window.hide();
    window.windowHandle()->destroy();
    show();
    ASSERT_NE(window.internalWinId(), before);
    EXPECT_EQ(shownTitle(window).utf8, "1,234 KB");
    EXPECT_EQ(shownTitle(window).latin1, "1,234 KB");
}

TEST_F(LiveWindowTitleTest, OtherClientsSeeATextAfterTheWindowsNextPaintOrTheNextCall)
{
    show();
    const auto seenByOthers = [&] { return xWindowProperty(window, "_NET_WM_NAME", false); };
    title->setText(QStringLiteral("12 KB"));
    window.update(); // the figures the title follows repaint the window
    QTest::qWait(50);
    EXPECT_EQ(seenByOthers(), "12 KB");

    title->setText(QStringLiteral("13 KB"));
    title->setText(QStringLiteral("13 KB")); // the next tick, nothing painted in between
    EXPECT_EQ(seenByOthers(), "13 KB");

    window.hide(); // a window that does not paint sends the text at once
    title->setText(QStringLiteral("14 KB"));
    EXPECT_EQ(seenByOthers(), "14 KB");
}

} // namespace
