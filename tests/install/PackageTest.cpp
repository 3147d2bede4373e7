// make package: the Debian package's control fields and contents, and (in CI or as root) an
// install with apt and its removal.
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
    }
    static void TearDownTestSuite() { delete s_dir; }
    void SetUp() override
    {
        ASSERT_EQ(s_build.exitCode, 0) << s_build.output.toStdString();
        ASSERT_TRUE(QFileInfo(s_deb).isFile()) << s_build.output.toStdString();
    }
    static QString field(const char *name)
    {
        return run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), s_deb, QString::fromLatin1(name)}).output.trimmed();
    }

    inline static QTemporaryDir *s_dir = nullptr;
    inline static Ran s_build;
    inline static QString s_deb;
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
    for (const char *package : {"libc6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "libsqlite3-0", "libx11-6",
                                "libxext6", "libstdc++6", "libcap2-bin"})
        EXPECT_TRUE(QRegularExpression(QStringLiteral("(^|, )%1( |,|$)").arg(QRegularExpression::escape(package)))
                        .match(depends)
                        .hasMatch())
            << package << " missing from: " << depends.toStdString();
    EXPECT_TRUE(info.output.contains(QStringLiteral("postinst"))) << "the postinst gives the helper its capability";
}

TEST_F(DebianPackage, CarriesTheInstallUnderUsr)
{
    const Ran contents = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), s_deb});
    ASSERT_EQ(contents.exitCode, 0);
    for (const char *path : {" ./usr/lib/tellurate/tellurate", " ./usr/lib/tellurate/echoprobe", " ./usr/lib/libwanlume.so",
                             " ./usr/bin/tellurate -> ../lib/tellurate/tellurate",
                             " ./usr/share/applications/tellurate.desktop",
                             " ./usr/share/icons/hicolor/scalable/apps/tellurate.svg",
                             " ./usr/share/icons/hicolor/48x48/apps/tellurate.png"})
        EXPECT_TRUE(contents.output.contains(QLatin1String(path))) << path;
#ifdef HAVE_TUNER
    for (const char *path : {" ./usr/lib/tellurate/qelvor", " ./usr/lib/tellurate/interfaz",
                             " ./usr/lib/tellurate/timer.tmr", " ./usr/share/applications/qelvor.desktop",
                             " ./usr/lib/tellurate/qelvor-apply",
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
    if (installed(QStringLiteral("tellurate")))
        GTEST_SKIP() << "a tellurate package is installed already; leaving it alone";
    // Every dependency is here already (the build needs them): apt has nothing to download.
    const QStringList quiet{QStringLiteral("-o"), QStringLiteral("DPkg::Lock::Timeout=120"), QStringLiteral("-y"),
                            QStringLiteral("--no-install-recommends"),
                            QStringLiteral("-q")};
    const Ran install = run(QStringLiteral("apt-get"), QStringList{QStringLiteral("install")} + quiet + QStringList{s_deb});
    ASSERT_EQ(install.exitCode, 0) << install.output.toStdString();
    EXPECT_TRUE(installed(QStringLiteral("tellurate")));
    EXPECT_TRUE(QFileInfo(QStringLiteral("/usr/bin/tellurate")).isExecutable());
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

    const Ran remove = run(QStringLiteral("apt-get"), QStringList{QStringLiteral("purge")} + quiet + QStringList{QStringLiteral("tellurate")});
    ASSERT_EQ(remove.exitCode, 0) << remove.output.toStdString();
    EXPECT_FALSE(installed(QStringLiteral("tellurate")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/usr/lib/tellurate")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/usr/bin/tellurate")));
}
