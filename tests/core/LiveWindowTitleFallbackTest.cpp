// Off X (Wayland, or here the offscreen platform) a live title is the window's own title.
#include "core/LiveWindowTitle.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

TEST(LiveWindowTitleFallbackTest, OffXTheTextIsTheWindowsTitle)
{
    ASSERT_NE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QWidget window;
    window.setWindowTitle(QStringLiteral("Tellurate"));
    core::LiveWindowTitle title(&window);
    title.setText(QStringLiteral("Top download speed: 1.00 Kb/S"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Top download speed: 1.00 Kb/S"));
    EXPECT_EQ(title.text(), QStringLiteral("Top download speed: 1.00 Kb/S"));
}
