// Starts the real monitor on the X display and reads its main window's title from the X server.
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "tests/support/XWindows.h"

namespace {

TEST(TellurateStart, MainWindowShowsFourSpeedsInItsOneLineTitleAfterASecond)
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
        for (const testing_support::XWindowInfo &w : testing_support::xWindows(display))
            if (w.title.startsWith(QStringLiteral("Top download speed: ")))
                title = w.title;
        if (title.isEmpty())
            QThread::msleep(50);
    }
    XCloseDisplay(display);
    monitor.kill();
    monitor.waitForFinished(5000);

    EXPECT_FALSE(title.contains(QLatin1Char('\n'))) << "an X title bar shows a line break as a box";
    const QStringList lines = title.split(QStringLiteral(" | "));
    ASSERT_EQ(lines.size(), 4) << title.toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Top upload speed: ")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Average download speed: ")));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("Average upload speed: ")));
    for (const QString &line : lines)
        EXPECT_TRUE(line.endsWith(QStringLiteral(" Kb/S"))) << line.toStdString();
}

} // namespace
