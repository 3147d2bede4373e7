// A tool window under a reparenting window manager with a title bar, on a private X server: its
// frame, title bar included, lands in the screen's top-left corner, read from the X server.
#include <QPoint>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include "tests/fade/PrivateXvfb.h"
#include "tests/fade/WindowManagerProcess.h"
#include "tests/support/XWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <optional>

namespace {

// The top-level window titled `title`, found below the root (inside its frame).
std::optional<Window> findTitled(Display *display, const QString &title)
{
    for (const testing_support::XWindowInfo &w : testing_support::xWindows(display))
        if (w.title == title)
            return w.window;
    return std::nullopt;
}

// The window's ancestor that is a child of the root: the window manager's frame.
Window frameOf(Display *display, Window window)
{
    for (;;) {
        Window root, parent, *children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &n))
            return window;
        if (children)
            XFree(children);
        if (parent == root)
            return window;
        window = parent;
    }
}

// The outer corner of a child of the root, its border included.
QPoint outerCorner(Display *display, Window window)
{
    XWindowAttributes a{};
    XGetWindowAttributes(display, window, &a);
    return {a.x, a.y};
}

QPoint onRoot(Display *display, Window window)
{
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {x, y};
}

TEST(ToolWindowPlace, TheFrameWithItsTitleBarGoesToTheTopLeftCorner)
{
    PrivateXvfb server(24, 1024, 768);
    if (server.name().empty())
        GTEST_SKIP() << "no Xvfb to start (scripts/setup.sh installs it)";
    WindowManagerProcess manager(server.name());
    ASSERT_TRUE(manager.problem().isEmpty()) << manager.problem().toStdString();
    Display *display = XOpenDisplay(server.name().c_str());
    ASSERT_NE(display, nullptr);
    QThread::msleep(500); // the manager takes the display

    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("DISPLAY"), QString::fromStdString(server.name()));
    tool.setProcessEnvironment(env);
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tool.start(QStringLiteral(BIN_DIR "/tool_window_place"), {});
    ASSERT_TRUE(tool.waitForStarted(5000));

    std::optional<Window> client;
    for (int i = 0; i < 200 && !client; ++i) {
        QThread::msleep(50);
        client = findTitled(display, QStringLiteral("Resolve Host or IP"));
    }
    ASSERT_TRUE(client.has_value());
    // The window settles once the manager has framed it and the program has seen the frame.
    QPoint frame, inside;
    for (int i = 0; i < 240; ++i) {
        QThread::msleep(50);
        frame = outerCorner(display, frameOf(display, *client));
        inside = onRoot(display, *client);
        if (frame == QPoint(0, 0) && i > 20)
            break;
    }
    tool.closeWriteChannel();
    tool.waitForFinished(5000);
    XCloseDisplay(display);

    EXPECT_EQ(frame, QPoint(0, 0));
    EXPECT_GT(inside.y(), frame.y()) << "the title bar is above the client area, on the screen";
    EXPECT_GE(inside.x(), 0);
}

} // namespace
