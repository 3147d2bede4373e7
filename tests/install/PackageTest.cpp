// make package: the Debian packages' control fields and contents, lintian's verdict, and (in CI
// or as root) an install with apt and its removal.
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

struct Ran {
    int exitCode = -1;
    QString output;
};

Ran run(const QString &program, const QStringList &args, int timeoutMs = 180000)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DEBIAN_FRONTEND"), QStringLiteral("noninteractive"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs))
        return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAll())};
}

// A system bus of the test's own with polkit's daemon on it, so that pkaction can read the actions
// installed; the machine's own bus, if any, is left alone. Root only (polkitd starts as root).
class PrivatePolkit {
public:
    PrivatePolkit()
    {
        QDir().mkpath(m_dir.path());
        QFile::setPermissions(m_dir.path(), QFile::Permissions(0x7755));
        QFile config(m_dir.filePath(QStringLiteral("bus.conf")));
        if (!config.open(QIODevice::WriteOnly))
            return;
        config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                     " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                     "<busconfig><type>system</type><listen>unix:path=" + QFile::encodeName(socket()) +
                     "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow user=\"*\"/>"
                     "<allow own=\"*\"/><allow send_destination=\"*\"/><allow receive_sender=\"*\"/>"
                     "</policy></busconfig>\n");
        config.close();
        m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config.fileName(),
                                                    QStringLiteral("--nofork"), QStringLiteral("--nopidfile")});
        for (int i = 0; i < 100 && !QFileInfo::exists(socket()); ++i)
            QThread::msleep(50);
        QFile::setPermissions(socket(), QFile::Permissions(0x7777)); // polkitd drops to its own user
        m_environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("unix:path=") + socket());
        m_polkitd.setProcessEnvironment(m_environment);
        m_polkitd.start(QStringLiteral("/usr/lib/polkit-1/polkitd"), {});
        m_polkitd.waitForStarted();
    }
    ~PrivatePolkit()
    {
        for (QProcess *p : {&m_polkitd, &m_bus}) {
            p->terminate();
            if (!p->waitForFinished(5000))
                p->kill();
        }
    }
    // `pkaction --verbose --action-id ID` against it, once polkitd has taken its name.
    Ran pkaction(const QString &id)
    {
        Ran ran;
        for (int i = 0; i < 50; ++i) {
            QProcess p;
            p.setProcessEnvironment(m_environment);
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start(QStringLiteral("pkaction"), {QStringLiteral("--verbose"), QStringLiteral("--action-id"), id});
            p.waitForFinished(10000);
            ran = {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAll())};
            if (!ran.output.contains(QLatin1String("org.freedesktop.PolicyKit1")))
                return ran; // an answer from polkitd, not the bus's "no such name"
            QThread::msleep(100);
        }
        return ran;
    }

private:
    QString socket() const { return m_dir.filePath(QStringLiteral("bus")); }

    QTemporaryDir m_dir;
    QProcess m_bus, m_polkitd;
    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();
};

bool installed(const QString &package)
{
    return run(QStringLiteral("dpkg-query"), {QStringLiteral("-W"), QStringLiteral("-f=${Status}"), package})
        .output.contains(QStringLiteral("install ok installed"));
}

class DebianPackage : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        s_build = run(QStringLiteral("cpack"), {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                                                QStringLiteral(BUILD_DIR "/CPackConfig.cmake"), QStringLiteral("-B"),
                                                s_dir->path()});
        s_deb = s_dir->filePath(QStringLiteral("tellurate_" SUITE_VERSION "_amd64.deb"));
        s_library = s_dir->filePath(QStringLiteral("libwanlume1_" SUITE_VERSION "_amd64.deb"));
    }
    static void TearDownTestSuite() { delete s_dir; }
    void SetUp() override
    {
        ASSERT_EQ(s_build.exitCode, 0) << s_build.output.toStdString();
        ASSERT_TRUE(QFileInfo(s_deb).isFile()) << s_build.output.toStdString();
        ASSERT_TRUE(QFileInfo(s_library).isFile()) << s_build.output.toStdString();
    }
    static QString field(const char *name, const QString &deb = s_deb)
    {
        return run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb, QString::fromLatin1(name)}).output.trimmed();
    }

    inline static QTemporaryDir *s_dir = nullptr;
    inline static Ran s_build;
    inline static QString s_deb;       // the programs
    inline static QString s_library;   // the fade library, under its SONAME
};

} // namespace

TEST_F(DebianPackage, ControlFieldsNameTheRuntimePackages)
{
    const Ran info = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-I"), s_deb});
    ASSERT_EQ(info.exitCode, 0) << info.output.toStdString();
    EXPECT_EQ(field("Package"), "tellurate");
    EXPECT_EQ(field("Version"), SUITE_VERSION);
    EXPECT_EQ(field("Architecture"), "amd64");
    EXPECT_FALSE(field("Maintainer").isEmpty());
    EXPECT_FALSE(field("Description").isEmpty());
    const QString depends = field("Depends");
    // What the programs link to, found by dpkg-shlibdeps, and what the postinst runs.
    // (X11 itself comes with the fade library's package and Qt's.)
    for (const char *package : {"libc6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "libsqlite3-0", "libstdc++6",
                                "libcap2-bin"})
        EXPECT_TRUE(QRegularExpression(QStringLiteral("(^|, )%1( |,|$)").arg(QRegularExpression::escape(package)))
                        .match(depends)
                        .hasMatch())
            << package << " missing from: " << depends.toStdString();
    EXPECT_TRUE(info.output.contains(QStringLiteral("postinst"))) << "the postinst gives the helper its capability";
    EXPECT_TRUE(depends.contains(QStringLiteral("libwanlume1 (= " SUITE_VERSION ")"))) << depends.toStdString();
    // What the programs run themselves, and no more: xdg-utils' own recommendations would bring a
    // terminal along.
    EXPECT_EQ(field("Recommends"), "pkexec, hicolor-icon-theme");
    EXPECT_EQ(field("Suggests"), "xdg-utils");
}

TEST_F(DebianPackage, TheLibraryHasAPackageNamedAfterItsSonameWithTheLinkerCacheTrigger)
{
    EXPECT_EQ(field("Package", s_library), "libwanlume1");
    EXPECT_EQ(field("Section", s_library), "libs");
    for (const char *package : {"libc6", "libx11-6", "libxext6"})
        EXPECT_TRUE(field("Depends", s_library).contains(QLatin1String(package))) << package;
    QTemporaryDir control;
    ASSERT_EQ(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-e"), s_library, control.path()}).exitCode, 0);
    const auto read = [&](const char *name) {
        QFile file(control.filePath(QString::fromLatin1(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    EXPECT_EQ(read("shlibs"), "libwanlume 1 libwanlume1 (>= " SUITE_VERSION ")\n");
    EXPECT_EQ(read("triggers"), "activate-noawait ldconfig\n");
    for (const char *script : {"postinst", "postrm"})
        EXPECT_FALSE(read(script).contains("ldconfig\n")) << script << ": the trigger runs ldconfig, not the script";

    const Ran contents = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), s_library});
    for (const char *path : {" ./usr/lib/libwanlume.so.1 -> libwanlume.so." SUITE_VERSION,
                             " ./usr/lib/libwanlume.so." SUITE_VERSION, " ./usr/share/doc/libwanlume1/copyright"})
        EXPECT_TRUE(contents.output.contains(QLatin1String(path))) << path;
    EXPECT_FALSE(contents.output.contains(QLatin1String(" ./usr/lib/libwanlume.so\n"))) << "the unversioned link is for make install";
}

// lintian, as Debian checks its own packages: no error and no warning but the ones listed here.
TEST_F(DebianPackage, LintianFindsNoErrorOrWarning)
{
    // Each accepted with its reason, as "package: tag [where]":
    const QStringList accepted{
        // The library's maintainer scripts do nothing: the ldconfig trigger updates the linker
        // cache. They are there because the package tool writes scripts that call ldconfig by
        // hand for any package that carries a shared library and brings none of its own.
        QStringLiteral("libwanlume1: maintainer-script-empty [postinst]"),
        QStringLiteral("libwanlume1: maintainer-script-empty [postrm]"),
    };
    const Ran lintian = run(QStringLiteral("lintian"), {QStringLiteral("--no-tag-display-limit"), s_deb, s_library});
    ASSERT_NE(lintian.exitCode, -1) << "lintian did not run (scripts/setup.sh installs it)";
    QStringList found;
    for (const QString &line : lintian.output.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("E: ")) && !line.startsWith(QLatin1String("W: ")))
            continue;
        if (!accepted.contains(line.mid(3)))
            found << line;
    }
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

TEST_F(DebianPackage, CarriesTheInstallUnderUsr)
{
    const Ran contents = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), s_deb});
    ASSERT_EQ(contents.exitCode, 0);
    EXPECT_FALSE(contents.output.contains(QLatin1String("libwanlume"))) << "the library has its own package";
    for (const char *path : {" ./usr/lib/tellurate/tellurate", " ./usr/lib/tellurate/echoprobe",
                             " ./usr/share/doc/tellurate/copyright", " ./usr/share/doc/tellurate/changelog.gz",
                             " ./usr/share/man/man1/tellurate.1.gz", " ./usr/share/man/man1/statorra.1.gz",
                             " ./usr/bin/tellurate -> ../lib/tellurate/tellurate",
                             " ./usr/share/applications/tellurate.desktop",
                             " ./usr/share/icons/hicolor/scalable/apps/tellurate.svg",
                             " ./usr/share/icons/hicolor/48x48/apps/tellurate.png",
                             " ./usr/lib/tellurate/Statorra", " ./usr/lib/tellurate/statorra-recorder",
                             " ./usr/bin/statorra -> ../lib/tellurate/Statorra",
                             " ./usr/lib/systemd/system/statorra-recorder.service",
                             " ./usr/lib/sysusers.d/statorra.conf"})
        EXPECT_TRUE(contents.output.contains(QLatin1String(path))) << path;
#ifdef HAVE_TUNER
    for (const char *path : {" ./usr/lib/tellurate/qelvor", " ./usr/lib/tellurate/interfaz",
                             " ./usr/lib/tellurate/timer.tmr", " ./usr/share/applications/qelvor.desktop",
                             " ./usr/lib/tellurate/qelvor-apply", " ./usr/share/man/man1/qelvor.1.gz",
                             " ./usr/share/polkit-1/actions/example.corvane.qelvor.apply.policy"})
        EXPECT_TRUE(contents.output.contains(QLatin1String(path))) << path;
#endif
}

TEST_F(DebianPackage, InstallsWithAptAndIsRemovedAgain)
{
    if (::geteuid() != 0 && qgetenv("CI") != "true")
        GTEST_SKIP() << "installs a package on this machine: root or CI only";
    if (::geteuid() != 0)
        GTEST_SKIP() << "apt needs root";
    if (installed(QStringLiteral("tellurate")) || installed(QStringLiteral("libwanlume1")))
        GTEST_SKIP() << "a tellurate or libwanlume1 package is installed already; leaving it alone";
    // Every dependency is here already (the build needs them): apt has nothing to download.
    const QStringList quiet{QStringLiteral("-o"), QStringLiteral("DPkg::Lock::Timeout=120"), QStringLiteral("-y"),
                            QStringLiteral("--no-install-recommends"),
                            QStringLiteral("-q")};
    const Ran install =
        run(QStringLiteral("apt-get"), QStringList{QStringLiteral("install")} + quiet + QStringList{s_deb, s_library});
    ASSERT_EQ(install.exitCode, 0) << install.output.toStdString();
    EXPECT_TRUE(installed(QStringLiteral("tellurate")));
    EXPECT_TRUE(installed(QStringLiteral("libwanlume1")));
    EXPECT_TRUE(QFileInfo(QStringLiteral("/usr/bin/tellurate")).isExecutable());
    // The trigger put the library into the linker's cache.
    EXPECT_TRUE(run(QStringLiteral("ldconfig"), {QStringLiteral("-p")}).output.contains(QLatin1String("libwanlume.so.1 ")));
    const Ran caps = run(QStringLiteral("getcap"), {QStringLiteral("/usr/lib/tellurate/echoprobe")});
    EXPECT_TRUE(caps.output.contains(QStringLiteral("cap_net_raw=ep"))) << caps.output.toStdString();
#ifdef HAVE_TUNER
    if (QFileInfo(QStringLiteral("/usr/lib/polkit-1/polkitd")).isExecutable()) {
        // polkit takes the installed action: pkexec may then run the settings helper.
        PrivatePolkit polkit;
        const Ran action = polkit.pkaction(QStringLiteral("example.corvane.qelvor.apply"));
        EXPECT_EQ(action.exitCode, 0) << action.output.toStdString();
        EXPECT_TRUE(action.output.contains(QLatin1String("implicit active:   auth_admin_keep"))) << action.output.toStdString();
        EXPECT_TRUE(action.output.contains(QLatin1String("org.freedesktop.policykit.exec.path -> /usr/lib/tellurate/qelvor-apply")))
            << action.output.toStdString();
    } else {
        ADD_FAILURE() << "polkitd is missing (scripts/setup.sh installs it)";
    }
#endif
    // The traffic recorder: its user made and its service enabled for the next boot.
    const QString wants = QStringLiteral("/etc/systemd/system/multi-user.target.wants/statorra-recorder.service");
    EXPECT_EQ(run(QStringLiteral("getent"), {QStringLiteral("passwd"), QStringLiteral("statorra")}).exitCode, 0);
    EXPECT_TRUE(QFileInfo(wants).isSymLink());

    const Ran remove = run(QStringLiteral("apt-get"), QStringList{QStringLiteral("purge")} + quiet +
                                                          QStringList{QStringLiteral("tellurate"), QStringLiteral("libwanlume1")});
    ASSERT_EQ(remove.exitCode, 0) << remove.output.toStdString();
    EXPECT_FALSE(installed(QStringLiteral("tellurate")));
    EXPECT_FALSE(installed(QStringLiteral("libwanlume1")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/usr/lib/libwanlume.so.1")));
    EXPECT_FALSE(run(QStringLiteral("ldconfig"), {QStringLiteral("-p")}).output.contains(QLatin1String("libwanlume")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/usr/lib/tellurate")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/usr/bin/tellurate")));
    // Purged: nothing of the recorder is left on the machine.
    EXPECT_NE(run(QStringLiteral("getent"), {QStringLiteral("passwd"), QStringLiteral("statorra")}).exitCode, 0);
    EXPECT_FALSE(QFileInfo(wants).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/var/lib/statorra")));
}

// Where the file system cannot hold a file capability, the postinst makes the probe helper
// set-user-id root instead, and says so; the helper then still serves a normal user. Run in a
// mount and network namespace of the test's own, on a ramfs (no extended attributes) standing in
// for the program folder, with the service tools the postinst also calls stubbed out.
TEST(PackagePostinst, WithoutFileCapabilitiesTheProbeHelperBecomesSetUserIdAndStillServesAUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root for namespaces and set-user-id root";
    QTemporaryDir folder, stubs;
    ASSERT_TRUE(folder.isValid() && stubs.isValid());
    for (const char *tool : {"systemd-sysusers", "deb-systemd-helper", "deb-systemd-invoke", "systemctl"}) {
        QFile stub(stubs.filePath(QString::fromLatin1(tool)));
        ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
        stub.write("#!/bin/sh\nexit 0\n");
        stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QString script = QStringLiteral(
        "set -e\n"
        "mount -t ramfs ramfs \"$ROOT\" && chmod 755 \"$ROOT\"\n"
        "cp \"$HELPER\" \"$ROOT/echoprobe\"\n"
        "sed \"s|/usr/lib/tellurate/echoprobe|$ROOT/echoprobe|\" \"$POSTINST\" > \"$ROOT/postinst\"\n"
        "PATH=\"$STUBS:$PATH\" sh \"$ROOT/postinst\" configure 2>\"$ROOT/said\"\n"
        "echo \"mode $(stat -c '%a %U' \"$ROOT/echoprobe\")\"\n"
        "echo \"said $(cat \"$ROOT/said\" | tr '\\n' ' ')\"\n"
        "ip link set lo up\n"
        "(printf '1 send-probe ip-4 127.0.0.1 ttl 64 size 56 timeout 2000\\n'; sleep 2) |\n"
        "  setpriv --reuid=$USER_ID --regid=$USER_ID --clear-groups \"$ROOT/echoprobe\"\n");
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ROOT"), folder.path());
    env.insert(QStringLiteral("HELPER"), QStringLiteral(BIN_DIR "/echoprobe"));
    env.insert(QStringLiteral("POSTINST"), QStringLiteral(SOURCE_DIR "/packaging/debian/postinst"));
    env.insert(QStringLiteral("STUBS"), stubs.path());
    // A user of this test's own: the helper's limit of copies per user counts the whole machine,
    // and other tests run their helpers as nobody at the same time.
    env.insert(QStringLiteral("USER_ID"), QStringLiteral("65521"));
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral("unshare"), {QStringLiteral("--mount"), QStringLiteral("--net"),
                                          QStringLiteral("--propagation"), QStringLiteral("private"),
                                          QStringLiteral("sh"), QStringLiteral("-c"), script});
    ASSERT_TRUE(run.waitForFinished(30000));
    const QString out = QString::fromUtf8(run.readAll());
    EXPECT_EQ(run.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QLatin1String("\nmode 4755 root\n")) || out.startsWith(QLatin1String("mode 4755 root\n")))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QLatin1String("it is set-user-id root instead"))) << out.toStdString();
    // It opened its raw socket as root, dropped to the user (or it would say privileges-kept),
    // and answered.
    EXPECT_TRUE(out.contains(QLatin1String("\n0 ready\n1 reply ip-4 127.0.0.1 status 0 "))) << out.toStdString();
}
