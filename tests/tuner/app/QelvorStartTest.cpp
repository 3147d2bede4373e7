// The monitor's "Swiftane" link starts the real tuner from the monitor's folder, on the X display.
#include "core/LinkLabel.h"
#include "monitor/MainNavigation.h"
#include "monitor/frmBandwidth1.h"
#include "platform/linux/desktop/DetachedProgramLauncher.h"
#include "platform/linux/store/SqliteRegistryStore.h"
#include "tests/monitor/MonitorFakes.h"
#include "tests/support/EventLoop.h"
#include "tests/support/ScopedEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/support/XWindows.h"

#include <csignal>

namespace {

QList<long> tunerWindows(Display *display)
{
    QList<long> pids;
    for (const testing_support::XWindowInfo &w : testing_support::xWindows(display))
        if (w.title == QStringLiteral("Swiftane") && w.pid > 0 && !pids.contains(w.pid))
            pids << w.pid;
    return pids;
}

// The X display with no tuner on it yet, and a home whose private runtime folder the tuners
// started by a test take for their one-copy lock.
class QelvorStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs an X display (the test command runs it under xvfb-run)";
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        ASSERT_TRUE(tunerWindows(display).isEmpty()) << "a tuner is already on this display";
        ASSERT_TRUE(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void TearDown() override
    {
        if (display)
            XCloseDisplay(display);
    }

    Display *display = nullptr;
    QTemporaryDir home;
    const QString runtime = home.filePath(QStringLiteral("runtime"));
};

TEST_F(QelvorStart, MonitorsLinkStartsOneTuner)
{
    // The started tuner inherits these: its files go to the test's folder.
    const testing_support::ScopedEnvironment runtimeDir("XDG_RUNTIME_DIR", runtime.toLocal8Bit().constData());
    const testing_support::ScopedEnvironment cacheDir("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toLocal8Bit().constData());
    const testing_support::ScopedEnvironment registryFile(
        "TELLURATE_REGISTRY", home.filePath(QStringLiteral("registry.sqlite3")).toLocal8Bit().constData());

    platform::SqliteRegistryStore registry(home.filePath(QStringLiteral("monitor.sqlite3")));
    platform::DetachedProgramLauncher launcher;
    fakes::MonitorFakes stubs;
    frmBandwidth1 window(stubs.table, stubs.settings, stubs.clock);
    window.tmrUpdate.stop();
    window.Timer1.stop();
    auto *nav = new MainNavigation(window, stubs.services(registry, &launcher));
    window.show();

    QTest::mouseClick(nav->Label15, Qt::LeftButton);
    QList<long> pids;
    ASSERT_TRUE(testing_support::waitUntil([&] { return !(pids = tunerWindows(display)).isEmpty(); }, 20000))
        << "no window titled Swiftane";
    ASSERT_EQ(pids.size(), 1);
    const long pid = pids.first();
    EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget(),
              QFileInfo(QStringLiteral(BIN_DIR "/qelvor")).canonicalFilePath());

    // A second click starts a second copy, which ends at once: still one tuner.
    QTest::mouseClick(nav->Image6, Qt::LeftButton);
    QTest::qWait(1500);
    EXPECT_EQ(tunerWindows(display), QList<long>{pid});

    ::kill(pid_t(pid), SIGTERM);
    EXPECT_TRUE(testing_support::waitUntil([&] { return tunerWindows(display).isEmpty(); }, 10000));
}

} // namespace

namespace {

// Where `window` stands among the root's children, bottom first; -1 when it is not one.
int stackingPlace(Display *display, Window window)
{
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    int place = -1;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &n)) {
        for (unsigned int i = 0; i < n; ++i)
            if (children[i] == window)
                place = int(i);
        XFree(children);
    }
    return place;
}

} // namespace

TEST_F(QelvorStart, ASecondCopyBringsTheRunningOneToTheFrontAndEnds)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("TELLURATE_REGISTRY"), home.filePath(QStringLiteral("registry.sqlite3")));
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(BIN_DIR "/qelvor"), {});
    ASSERT_TRUE(first.waitForStarted());
    const long firstPid = long(first.processId());
    Window tuner = 0;
    ASSERT_TRUE(testing_support::waitUntil([&] {
        for (const testing_support::XWindowInfo &w : testing_support::xWindows(display))
            if (w.title == QStringLiteral("Swiftane") && w.pid == firstPid)
                tuner = w.window;
        return tuner != 0;
    }, 20000)) << "the first tuner showed no window";

    // A window of the test's own over the whole screen, above the tuner.
    const Window cover = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0,
                                             unsigned(DisplayWidth(display, DefaultScreen(display))),
                                             unsigned(DisplayHeight(display, DefaultScreen(display))), 0, 0, 0);
    XMapRaised(display, cover);
    XSync(display, False);
    const int tunerBelow = stackingPlace(display, tuner);
    const int coverPlace = stackingPlace(display, cover);

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(BIN_DIR "/qelvor"), {});
    const bool ended = second.waitForFinished(20000);
    const bool raised = testing_support::waitUntil(
        [&] { return stackingPlace(display, tuner) > stackingPlace(display, cover); }, 10000);
    const QList<long> running = tunerWindows(display);

    first.terminate();
    first.waitForFinished(10000);
    XDestroyWindow(display, cover);

    ASSERT_GE(tunerBelow, 0);
    ASSERT_LT(tunerBelow, coverPlace) << "the test's window did not cover the tuner";
    ASSERT_TRUE(ended) << "the second copy kept running";
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(raised) << "the running tuner did not come to the front";
    EXPECT_EQ(running, QList<long>{firstPid}) << "one tuner, the first";
}
