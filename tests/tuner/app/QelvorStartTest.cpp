// The monitor's "Swiftane" link starts the real tuner from the monitor's folder, on the X display.
#include "core/LinkLabel.h"
#include "monitor/MainNavigation.h"
#include "monitor/frmBandwidth1.h"
#include "platform/linux/DetachedProgramLauncher.h"
#include "platform/linux/SqliteRegistryStore.h"
#include "tests/fakes/FakeEchoService.h"
#include "tests/fakes/FakeInterfaceTable.h"
#include "tests/fakes/FakeNameService.h"
#include "tests/fakes/FakeSettingsStore.h"
#include "tests/fakes/FakeWebOpener.h"
#include "tests/fakes/ManualClock.h"
#include "tests/support/EventLoop.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/support/XWindows.h"

#include <csignal>

namespace {

// Sets an environment variable for the test's lifetime; the started tuner inherits it.
class ScopedVariable {
public:
    ScopedVariable(const char *name, const QString &value) : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value.toLocal8Bit());
    }
    ~ScopedVariable()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    QByteArray m_old;
    bool m_had;
};

QList<long> tunerWindows(Display *display)
{
    QList<long> pids;
    for (const testing_support::XWindowInfo &w : testing_support::xWindows(display))
        if (w.title == QStringLiteral("Swiftane") && w.pid > 0 && !pids.contains(w.pid))
            pids << w.pid;
    return pids;
}

TEST(QelvorStart, MonitorsLinkStartsOneTuner)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X display (the test command runs it under xvfb-run)";
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(tunerWindows(display).isEmpty()) << "a tuner is already on this display";

    QTemporaryDir home;
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ScopedVariable runtimeDir("XDG_RUNTIME_DIR", runtime);
    ScopedVariable cacheDir("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")));
    ScopedVariable registryFile("TELLURATE_REGISTRY", home.filePath(QStringLiteral("registry.sqlite3")));

    fakes::FakeInterfaceTable table;
    fakes::FakeSettingsStore settings;
    fakes::ManualClock clock;
    platform::SqliteRegistryStore registry(home.filePath(QStringLiteral("monitor.sqlite3")));
    platform::DetachedProgramLauncher launcher;
    fakes::FakeWebOpener web;
    fakes::FakeEchoService echo;
    fakes::FakeNameService names;
    frmBandwidth1 window(table, settings, clock);
    window.tmrUpdate.stop();
    window.Timer1.stop();
    auto *nav = new MainNavigation(window, MonitorServices{table, settings, clock, registry, launcher, web, echo, names});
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
    XCloseDisplay(display);
}

} // namespace
