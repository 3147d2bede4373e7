// make install into a temporary DESTDIR: the layout, the desktop entries, the installed monitor
// finding its companions, and make uninstall removing what was installed.
#include "tests/install/InstalledTree.h"

#include "monitor/MainNavigation.h"
#include "monitor/frmBandwidth1.h"
#include "platform/linux/store/SqliteRegistryStore.h"
#include "tests/monitor/MonitorFakes.h"
#include "tests/support/EventLoop.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

// Xlib after GoogleTest: its None and Bool macros clash with GoogleTest's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <signal.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <functional>
#include <optional>

using install_test::InstalledTree;

namespace {

// The keys of a desktop entry's [Desktop Entry] group.
QMap<QString, QString> desktopEntry(const QString &file)
{
    QFile f(file);
    QMap<QString, QString> keys;
    if (!f.open(QIODevice::ReadOnly))
        return keys;
    bool inGroup = false;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('[')))
            inGroup = line == QLatin1String("[Desktop Entry]");
        else if (inGroup && line.contains(QLatin1Char('=')))
            keys.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
    }
    return keys;
}

QStringList launchers()
{
    QStringList names{QStringLiteral("tellurate"), QStringLiteral("statorra")};
#ifdef HAVE_TUNER
    names << QStringLiteral("qelvor");
#endif
    return names;
}

class InstallLayout : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tree.ok()) << tree.log(); }
    InstalledTree tree;
};

} // namespace

TEST_F(InstallLayout, ProgramsAndCompanionsShareOneFolderWithLaunchersOnThePath)
{
    QStringList programFolder{QStringLiteral("tellurate"), QStringLiteral("echoprobe"), QStringLiteral("Statorra"),
                              QStringLiteral("statorra-recorder")};
#ifdef HAVE_TUNER
    programFolder << QStringLiteral("qelvor") << QStringLiteral("interfaz") << QStringLiteral("qelvor-apply");
    EXPECT_TRUE(QFileInfo(tree.path(QStringLiteral("lib/tellurate/timer.tmr"))).isFile());
#endif
    for (const QString &name : programFolder) {
        const QFileInfo program(tree.path(QStringLiteral("lib/tellurate/") + name));
        EXPECT_TRUE(program.isFile() && program.isExecutable()) << name.toStdString();
    }
    for (const QString &name : launchers()) {
        // A relative link, so the tree works wherever DESTDIR or a package puts it.
        const QFileInfo link(tree.path(QStringLiteral("bin/") + name));
        ASSERT_TRUE(link.isSymLink()) << name.toStdString();
        // `statorra` starts the program the monitor's links start, "Statorra".
        const QString program = name == QLatin1String("statorra") ? QStringLiteral("Statorra") : name;
        EXPECT_EQ(QFile::symLinkTarget(link.filePath()),
                  QFileInfo(tree.path(QStringLiteral("lib/tellurate/") + program)).canonicalFilePath());
        char target[4096] = {};
        ASSERT_GT(::readlink(QFile::encodeName(link.filePath()).constData(), target, sizeof target - 1), 0);
        EXPECT_NE(target[0], '/') << target;
    }
    // The fade library under its SONAME, and the unversioned name for what loads it by that.
    const QFileInfo library(tree.path(QStringLiteral("lib/libwanlume.so.1")));
    EXPECT_TRUE(library.isFile());
    EXPECT_EQ(QFileInfo(tree.path(QStringLiteral("lib/libwanlume.so"))).canonicalFilePath(), library.canonicalFilePath());
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-dW"), library.filePath()});
    ASSERT_TRUE(readelf.waitForFinished());
    EXPECT_TRUE(readelf.readAllStandardOutput().contains("(SONAME)             Library soname: [libwanlume.so.1]"));
    // A manual page for each command on the PATH.
    for (const QString &name : launchers())
        EXPECT_TRUE(QFileInfo(tree.path(QStringLiteral("share/man/man1/%1.1.gz").arg(name))).isFile()) << name.toStdString();

    // Everything lands under the prefix, but for the polkit action, where polkit looks; nothing in
    // anybody's home or elsewhere.
    const QString action = tree.destdir() + QStringLiteral("/usr/share/polkit-1/actions/example.corvane.qelvor.apply.policy");
    QDirIterator all(tree.destdir(), QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (all.hasNext()) {
        const QString file = all.next();
        EXPECT_TRUE(file.startsWith(tree.destdir() + QLatin1String(install_test::kPrefix) + QLatin1Char('/')) ||
                    file == action)
            << file.toStdString();
    }
}

#ifdef HAVE_TUNER
TEST_F(InstallLayout, ThePolkitActionLetsPkexecRunTheSettingsHelperWhereItIsInstalled)
{
    QFile action(tree.destdir() + QStringLiteral("/usr/share/polkit-1/actions/example.corvane.qelvor.apply.policy"));
    ASSERT_TRUE(action.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(action.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("<annotate key=\"org.freedesktop.policykit.exec.path\">") +
                              QLatin1String(install_test::kPrefix) + QStringLiteral("/lib/tellurate/qelvor-apply<")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("<allow_active>auth_admin_keep</allow_active>")));
    const QStringList manifest = [] {
        QFile f(InstalledTree::manifest());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')) : QStringList();
    }();
    EXPECT_TRUE(manifest.contains(action.fileName().mid(tree.destdir().size()))) << "make uninstall removes it";
}
#endif

TEST_F(InstallLayout, ProbeHelperGetsItsCapabilityWhenRootInstalls)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file a capability";
    const QByteArray helper = QFile::encodeName(tree.path(QStringLiteral("lib/tellurate/echoprobe")));
    EXPECT_GT(::getxattr(helper.constData(), "security.capability", nullptr, 0), 0)
        << "no file capability on the probe helper";
    QProcess getcap;
    getcap.start(QStringLiteral("getcap"), {QString::fromLocal8Bit(helper)});
    ASSERT_TRUE(getcap.waitForFinished());
    EXPECT_TRUE(getcap.readAll().contains("cap_net_raw=ep"));
    // Only the helper has one.
    const QByteArray monitor = QFile::encodeName(tree.path(QStringLiteral("lib/tellurate/tellurate")));
    EXPECT_LT(::getxattr(monitor.constData(), "security.capability", nullptr, 0), 0);
}

TEST_F(InstallLayout, DesktopEntriesValidateAndNameWhatWasInstalled)
{
    for (const QString &name : launchers()) {
        const QString file = tree.path(QStringLiteral("share/applications/%1.desktop").arg(name));
        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(QStringLiteral("desktop-file-validate"), {file});
        ASSERT_TRUE(validate.waitForFinished());
        EXPECT_EQ(validate.exitCode(), 0) << name.toStdString();
        EXPECT_EQ(validate.readAll(), QByteArray()) << "no warnings or hints for " << name.toStdString();

        const auto keys = desktopEntry(file);
        EXPECT_EQ(keys.value(QStringLiteral("Exec")), name);
        EXPECT_TRUE(QFileInfo(tree.path(QStringLiteral("bin/") + keys.value(QStringLiteral("Exec")))).isExecutable());
        const QString icon = keys.value(QStringLiteral("Icon"));
        EXPECT_TRUE(QFileInfo(tree.path(QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(icon))).isFile());
        for (int size : {16, 32, 48, 64, 128, 256}) {
            const QImage png(tree.path(QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(icon)));
            EXPECT_EQ(png.size(), QSize(size, size)) << "icon " << size;
        }
    }
}

TEST_F(InstallLayout, UninstallRemovesWhatWasInstalledAndTheProgramFolder)
{
    QProcess uninstall;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DESTDIR"), tree.destdir());
    uninstall.setProcessEnvironment(env);
    uninstall.setProcessChannelMode(QProcess::MergedChannels);
    uninstall.start(QStringLiteral("cmake"), {QStringLiteral("-DMANIFEST=") + InstalledTree::manifest(),
                                              QStringLiteral("-P"), QStringLiteral(SOURCE_DIR "/packaging/Uninstall.cmake")});
    ASSERT_TRUE(uninstall.waitForFinished(30000));
    ASSERT_EQ(uninstall.exitCode(), 0) << uninstall.readAll().toStdString();
    QDirIterator left(tree.destdir(), QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    EXPECT_FALSE(left.hasNext()) << left.next().toStdString();
    EXPECT_FALSE(QFileInfo::exists(tree.path(QStringLiteral("lib/tellurate"))));
    EXPECT_TRUE(QFileInfo(tree.path(QStringLiteral("bin"))).isDir()) << "shared folders stay";
}

TEST_F(InstallLayout, TrafficRecorderUnitRunsTheInstalledRecorderConfinedAndVerifies)
{
    QFile unit(tree.path(QStringLiteral("lib/systemd/system/statorra-recorder.service")));
    ASSERT_TRUE(unit.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(unit.readAll());
    const QString recorder = QLatin1String(install_test::kPrefix) + QStringLiteral("/lib/tellurate/statorra-recorder");
    EXPECT_TRUE(text.contains(QStringLiteral("\nExecStart=") + recorder + QLatin1Char('\n')));
    for (const char *line : {"\nUser=statorra\n", "\nStateDirectory=statorra\n", "\nCapabilityBoundingSet=\n",
                             "\nNoNewPrivileges=yes\n", "\nProtectSystem=strict\n",
                             "\nEnvironment=STATORRA_DB=/var/lib/statorra/traffic.sqlite3\n"})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line;
    QFile users(tree.path(QStringLiteral("lib/sysusers.d/statorra.conf")));
    ASSERT_TRUE(users.open(QIODevice::ReadOnly));
    EXPECT_TRUE(users.readAll().contains("\nu statorra "));

    // systemd's own check, on a copy that names the recorder where this test installed it.
    QTemporaryDir dir;
    QFile copy(dir.filePath(QStringLiteral("statorra-recorder.service")));
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write(QString(text).replace(recorder, tree.path(QStringLiteral("lib/tellurate/statorra-recorder"))).toUtf8());
    copy.close();
    QProcess verify;
    verify.setProcessChannelMode(QProcess::MergedChannels);
    verify.start(QStringLiteral("systemd-analyze"), {QStringLiteral("verify"), copy.fileName()});
    ASSERT_TRUE(verify.waitForFinished(60000));
    const QByteArray said = verify.readAll();
    EXPECT_EQ(verify.exitCode(), 0) << said.toStdString();
    EXPECT_EQ(said, QByteArray()) << "no warnings";
}

namespace {

// Top-level windows of the display whose _NET_WM_NAME passes `wanted`.
std::vector<Window> windowsNamed(Display *display, const std::function<bool(const QString &)> &wanted)
{
    std::vector<Window> found;
    const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &n))
        return found;
    for (unsigned int i = 0; i < n; ++i) {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(display, children[i], netWmName, 0, 4096, False, utf8, &type, &format, &count,
                               &after, &data) == Success && data) {
            if (wanted(QString::fromUtf8(reinterpret_cast<const char *>(data), int(count))))
                found.push_back(children[i]);
            XFree(data);
        }
    }
    if (children)
        XFree(children);
    return found;
}

// The environment of a monitor started by a test: a home of the test's own.
QProcessEnvironment monitorEnvironment(const QTemporaryDir &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("TELLURATE_REGISTRY"), home.filePath(QStringLiteral("registry.sqlite3")));
    return env;
}

// Waits (up to tries x 50 ms) for top-level windows whose title passes `wanted`.
std::vector<Window> waitForWindows(Display *display, const std::function<bool(const QString &)> &wanted, int tries)
{
    std::vector<Window> found;
    for (int i = 0; i < tries && found.empty(); ++i) {
        found = windowsNamed(display, wanted);
        if (found.empty())
            QThread::msleep(50);
    }
    return found;
}

bool isMainWindow(const QString &title) { return title.startsWith(QStringLiteral("Top download speed: ")); }

// A click of the first button at `point` inside `window`.
void clickAt(Display *display, Window window, QPoint point)
{
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), point.x(), point.y(), &x, &y, &child);
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
}

std::optional<long> windowPid(Display *display, Window window)
{
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    std::optional<long> pid;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success && data && count == 1)
        pid = *reinterpret_cast<long *>(data);
    if (data)
        XFree(data);
    return pid;
}

// Where the "Swiftane" link sits inside the main window: the same window built here, on the
// same display and fonts, lays it out the same way (the window has a fixed size).
QPoint linkCentre(const char *name)
{
    fakes::MonitorFakes stubs;
    stubs.table.setRows({fakes::makeRow(1, "lo", 0, 0, platform::IfTypeLoopback)});
    QTemporaryDir dir;
    platform::SqliteRegistryStore registry{dir.filePath(QStringLiteral("registry.sqlite3"))};
    frmBandwidth1 window(stubs.table, stubs.settings, stubs.clock);
    new MainNavigation(window, stubs.services(registry));
    window.show();
    testing_support::waitUntil([&] { return window.isVisible(); }, 2000);
    auto *link = window.findChild<QLabel *>(QString::fromLatin1(name));
    return link ? link->mapTo(&window, link->rect().center()) : QPoint(-1, -1);
}

} // namespace

TEST_F(InstallLayout, MonitorStartedFromItsDesktopEntryStartsTheTunerBesideIt)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X display (the test command runs it under xvfb-run)";
    const QPoint linkCentre = ::linkCentre("Label15");
    ASSERT_GE(linkCentre.x(), 0);
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString started = home.filePath(QStringLiteral("tuner-started"));
#ifndef HAVE_TUNER
    // Until the tuner is built, a stand-in in the program folder notes how it was started.
    const QString standIn = tree.path(QStringLiteral("lib/tellurate/qelvor"));
    QFile script(standIn);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Written aside and moved, so the test never reads a half-written note.
    script.write(QStringLiteral("#!/bin/sh\necho \"$0\" > '%1.part' && mv '%1.part' '%1'\n").arg(started).toUtf8());
    script.close();
    ASSERT_TRUE(script.setPermissions(script.permissions() | QFile::ExeOwner | QFile::ExeOther));
#endif

    // As a desktop starts it: the entry's Exec looked up on a PATH holding the install's bin.
    const QString exec = desktopEntry(tree.path(QStringLiteral("share/applications/tellurate.desktop")))
                             .value(QStringLiteral("Exec"));
    QProcessEnvironment env = monitorEnvironment(home);
    env.insert(QStringLiteral("PATH"), tree.path(QStringLiteral("bin")) + QStringLiteral(":/usr/bin:/bin"));
    QProcess monitor;
    monitor.setProcessEnvironment(env);
    monitor.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec ") + exec});
    ASSERT_TRUE(monitor.waitForStarted(5000));

    const std::vector<Window> main = waitForWindows(display, isMainWindow, 300);
    bool tunerStarted = false;
    QString how;
    if (!main.empty()) {
        QThread::msleep(300);   // let it finish its first paint
        clickAt(display, main.front(), linkCentre);
#ifdef HAVE_TUNER
        const std::vector<Window> tuner =
            waitForWindows(display, [](const QString &t) { return t == QStringLiteral("Swiftane"); }, 200);
        tunerStarted = !tuner.empty();
        if (tunerStarted) {
            const std::optional<long> pid = windowPid(display, tuner.front());
            how = pid ? QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(*pid)) : QString();
            if (pid)
                ::kill(pid_t(*pid), SIGTERM);
        }
        const QString expected = QFileInfo(tree.path(QStringLiteral("lib/tellurate/qelvor"))).canonicalFilePath();
#else
        tunerStarted = testing_support::waitUntil([&] { return QFileInfo::exists(started); }, 10000);
        QFile note(started);
        if (note.open(QIODevice::ReadOnly))
            how = QString::fromUtf8(note.readAll()).trimmed();
        const QString expected = standIn;
#endif
        EXPECT_EQ(how, expected) << "the tuner must be the one beside the installed monitor";
    }
    XCloseDisplay(display);
    monitor.kill();
    monitor.waitForFinished(5000);
    ASSERT_FALSE(main.empty()) << "the installed monitor showed no main window";
    EXPECT_TRUE(tunerStarted) << "clicking Swiftane started no tuner";
}

TEST_F(InstallLayout, ShowStatInformationStartsTheInstalledStatorraBesideTheMonitor)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X display (the test command runs it under xvfb-run)";
    const QPoint centre = linkCentre("Label13");
    ASSERT_GE(centre.x(), 0);
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment env = monitorEnvironment(home);
    env.insert(QStringLiteral("STATORRA_DB"), home.filePath(QStringLiteral("traffic.sqlite3")));
    QProcess monitor;
    monitor.setProcessEnvironment(env);
    monitor.start(tree.path(QStringLiteral("bin/tellurate")), {});
    ASSERT_TRUE(monitor.waitForStarted(5000));

    const std::vector<Window> main = waitForWindows(display, isMainWindow, 300);
    std::vector<Window> statorra;
    QString started;
    if (!main.empty()) {
        QThread::msleep(300);
        clickAt(display, main.front(), centre);
        statorra = waitForWindows(display, [](const QString &t) { return t == QStringLiteral("Statorra"); }, 200);
        if (!statorra.empty()) {
            const std::optional<long> pid = windowPid(display, statorra.front());
            started = pid ? QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(*pid)) : QString();
            if (pid)
                ::kill(pid_t(*pid), SIGTERM);
        }
    }
    XCloseDisplay(display);
    monitor.kill();
    monitor.waitForFinished(5000);
    ASSERT_FALSE(main.empty()) << "the installed monitor showed no main window";
    ASSERT_FALSE(statorra.empty()) << "clicking Show Stat Information opened no Statorra window";
    EXPECT_EQ(started, QFileInfo(tree.path(QStringLiteral("lib/tellurate/Statorra"))).canonicalFilePath());
}

// Started as a desktop starts it (the entry's Exec on a PATH holding the install's bin), each
// program's window carries the entry's StartupWMClass as its X class, by which task bars group
// its windows under the entry and its icon. Under X the class is all Qt tells of the desktop file.
TEST_F(InstallLayout, EachProgramsWindowCarriesItsDesktopEntrysWindowClass)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X display (the test command runs it under xvfb-run)";
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const QMap<QString, std::function<bool(const QString &)>> mainWindow{
        {QStringLiteral("tellurate"), isMainWindow},
        {QStringLiteral("qelvor"), [](const QString &t) { return t == QLatin1String("Swiftane"); }},
        {QStringLiteral("statorra"), [](const QString &t) { return t == QLatin1String("Statorra"); }}};
    for (const QString &name : launchers()) {
        SCOPED_TRACE(name.toStdString());
        const auto keys = desktopEntry(tree.path(QStringLiteral("share/applications/%1.desktop").arg(name)));
        QTemporaryDir home;
        QProcessEnvironment env = monitorEnvironment(home);
        env.insert(QStringLiteral("PATH"), tree.path(QStringLiteral("bin")) + QStringLiteral(":/usr/bin:/bin"));
        env.insert(QStringLiteral("STATORRA_DB"), home.filePath(QStringLiteral("traffic.sqlite3")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));   // the tuner's lock goes under the test's home
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec ") + keys.value(QStringLiteral("Exec"))});
        ASSERT_TRUE(program.waitForStarted(5000));
        const auto ours = [&](const QString &title) { return mainWindow.value(name)(title); };
        std::vector<Window> shown;
        for (int i = 0; i < 300 && shown.empty(); ++i) {
            shown = waitForWindows(display, ours, 1);
            std::erase_if(shown, [&](Window w) { return windowPid(display, w) != program.processId(); });
            if (shown.empty())
                QThread::msleep(50);
        }
        XClassHint hint{};
        const bool hinted = !shown.empty() && XGetClassHint(display, shown.front(), &hint);
        const QString instance = hinted ? QString::fromLocal8Bit(hint.res_name) : QString();
        const QString windowClass = hinted ? QString::fromLocal8Bit(hint.res_class) : QString();
        if (hinted) {
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        program.kill();
        program.waitForFinished(5000);
        ASSERT_FALSE(shown.empty()) << "no window of the started program";
        ASSERT_TRUE(hinted) << "the window has no WM_CLASS";
        EXPECT_FALSE(keys.value(QStringLiteral("StartupWMClass")).isEmpty());
        EXPECT_EQ(windowClass, keys.value(QStringLiteral("StartupWMClass")));
        EXPECT_EQ(instance, keys.value(QStringLiteral("Exec")));
    }
    XCloseDisplay(display);
}
