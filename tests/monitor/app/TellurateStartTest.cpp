// Starts the real monitor on the X display and reads its main window's title from the X server.
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

// Xlib after GoogleTest: its None and Bool macros clash with GoogleTest's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <functional>

namespace {

// Every top-level window title on the display, as _NET_WM_NAME (UTF-8) says it.
QStringList windowTitles(Display *display)
{
    QStringList titles;
    const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    std::function<void(Window)> walk = [&](Window window) {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(display, window, netWmName, 0, 4096, False, utf8, &type, &format, &count, &after,
                               &data) == Success && data) {
            titles << QString::fromUtf8(reinterpret_cast<const char *>(data), int(count));
            XFree(data);
        }
        Window root, parent, *children = nullptr;
        unsigned int n = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &n)) {
            for (unsigned int i = 0; i < n; ++i)
                walk(children[i]);
            if (children)
                XFree(children);
        }
    };
    walk(DefaultRootWindow(display));
    return titles;
}

TEST(TellurateStart, MainWindowShowsFourSpeedLinesInItsTitleAfterASecond)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X display (the test command runs it under xvfb-run)";
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);

    // The program's files go to a folder of the test's own, not the user's home.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess monitor;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("TELLURATE_REGISTRY"), home.filePath(QStringLiteral("registry.sqlite3")));
    monitor.setProcessEnvironment(env);
    monitor.start(QStringLiteral(BIN_DIR "/tellurate"), {});
    ASSERT_TRUE(monitor.waitForStarted(5000));

    // A second after start the title shows the speeds; a loaded machine may take longer to start.
    QThread::msleep(1000);
    QString title;
    for (int attempt = 0; attempt < 200 && title.isEmpty(); ++attempt) {
        for (const QString &t : windowTitles(display))
            if (t.startsWith(QStringLiteral("Top download speed: ")))
                title = t;
        if (title.isEmpty())
            QThread::msleep(50);
    }
    XCloseDisplay(display);
    monitor.kill();
    monitor.waitForFinished(5000);

    const QStringList lines = title.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 4) << title.toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Top upload speed: ")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Average download speed: ")));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("Average upload speed: ")));
    for (const QString &line : lines)
        EXPECT_TRUE(line.endsWith(QStringLiteral(" Kb/S"))) << line.toStdString();
}

} // namespace
