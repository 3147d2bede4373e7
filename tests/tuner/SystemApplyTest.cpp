// The tuner applying its parameter set to Linux: the mapping, what the window says, and the real
// helper inside a network namespace the test builds (its kernel settings and MTUs are its own).
#include "tests/support/EventLoop.h"
#include "tests/tuner/TunerFixture.h"
#include "tests/tuner/apply/LinkNamespace.h"
#include "tuner/ParameterPages.h"
#include "tuner/SystemOriginals.h"
#include "tuner/SystemRestore.h"
#include "tuner/SystemSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <map>

using tuner::ApplyOutcome;

namespace {

std::string line(const apply::Setting &s) { return s.key + ' ' + apply::joinValues(s.values); }

TEST(SystemMapping, EachParameterGoesToItsKernelSettingWithinTheKernelsRange)
{
    tuner::SystemParameters p;
    p.mtu = 1492;
    p.receiveWindow = 371260;
    p.ttl = 128;
    p.pathMtuDiscovery = false;
    p.selectiveAcks = true;
    p.shorterRetries = false;
    const apply::Request r = tuner::systemRequest(p, {"eth0", "br.5"}, {4096, 131072, 6291456});
    std::vector<std::string> lines;
    for (const apply::Setting &s : r.settings)
        lines.push_back(line(s));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "net.ipv4.tcp_rmem 4096 742520 6291456", // the kernel advertises half the buffer
                         "net.ipv4.ip_default_ttl 128",
                         "net.ipv6.conf.all.hop_limit 128",
                         "net.ipv6.conf.default.hop_limit 128",
                         "net.ipv4.ip_no_pmtu_disc 1",
                         "net.ipv4.tcp_sack 1",
                         "net.ipv4.tcp_retries2 15", // clear: the kernel's own default
                         "net.ipv6.conf.eth0.hop_limit 128",
                     }))
        << "a dotted link gets no per-link key";
    ASSERT_EQ(r.mtus.size(), 2u);
    EXPECT_EQ(r.mtus[1].link, "br.5");

    p.shorterRetries = true;
    p.ttl = 0;
    p.receiveWindow = 1073741823;
    const apply::Request edge = tuner::systemRequest(p, {}, {});
    EXPECT_EQ(line(edge.settings[0]), "net.ipv4.tcp_rmem 4096 2147483646 2147483646") << "max widened to the buffer";
    EXPECT_EQ(line(edge.settings[1]), "net.ipv4.ip_default_ttl 1") << "the kernel takes 1 to 255";
    EXPECT_EQ(line(edge.settings.back()), "net.ipv4.tcp_retries2 8") << "never under RFC 1122's 100 seconds";
    EXPECT_EQ(tuner::receiveBuffers(1000, {4096, 131072, 6291456}), (std::vector<long long>{2000, 2000, 6291456}));
}

TEST(SystemOutcome, SaysWhyNothingWasAppliedFromWhatPkexecLeft)
{
    const tuner::HelperLaunch pk = tuner::HelperLaunch::forHelper(QStringLiteral("/x/qelvor-apply"), false);
    EXPECT_EQ(pk.program, QStringLiteral("pkexec"));
    EXPECT_EQ(pk.arguments, QStringList{QStringLiteral("/x/qelvor-apply")});
    EXPECT_EQ(tuner::HelperLaunch::forHelper(QStringLiteral("/x/qelvor-apply"), true).program,
              QStringLiteral("/x/qelvor-apply"));

    struct Case {
        bool started;
        int exit;
        QByteArray out, err;
        ApplyOutcome::Failure failure;
        const char *english;
    };
    const Case cases[] = {
        {false, -1, {}, {}, ApplyOutcome::Failure::PkexecMissing, "pkexec"},
        {true, 126, {}, "Error executing command as another user: Not authorized\n", ApplyOutcome::Failure::Cancelled,
         "cancelled or refused"},
        {true, 127, {}, "Error executing command as another user: No authentication agent found.\n",
         ApplyOutcome::Failure::NoAgent, "no polkit authentication agent"},
        {true, 127, {}, "Error getting authority: Error initializing authority: Could not connect\n",
         ApplyOutcome::Failure::NoPolkit, "polkit"},
        {true, 2, "invalid 3 unknown-link\n", {}, ApplyOutcome::Failure::Refused, "invalid 3 unknown-link"},
        {true, 1, "needs-root\n", {}, ApplyOutcome::Failure::NeedsRoot, "administrator rights"},
        {true, -1, "set net.ipv4.tcp_sack 1 was 1\n", {}, ApplyOutcome::Failure::HelperFailed, "helper failed"},
    };
    for (const Case &c : cases) {
        const ApplyOutcome o = tuner::readOutcome(pk, c.started, c.exit, c.out, c.err);
        EXPECT_EQ(int(o.failure), int(c.failure)) << c.english;
        const QString text = tuner::describeOutcome(o, true);
        EXPECT_TRUE(text.startsWith(QStringLiteral("The values were saved, but not applied to this computer: "))) << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String(c.english))) << text.toStdString();
        EXPECT_TRUE(tuner::describeOutcome(o, false).startsWith(QStringLiteral("Los valores se han guardado")));
    }
    const ApplyOutcome done = tuner::readOutcome(pk, true, 0, "set net.ipv4.tcp_sack 1 was 0\ndrop-in written\ndone\n", {});
    EXPECT_TRUE(done.applied());
    EXPECT_EQ(tuner::describeOutcome(done, true), QString()) << "nothing to add to the usual words";
}

class SystemApplyWindow : public tuner_testing::TunerFixture {
protected:
    void runRun()
    {
        window->cmdAcelerar->click();
        window->Timer3.stop(); // the test takes the ticks
        for (int i = 0; i < tuner::a::kSteps; ++i)
            window->pacingStep();
    }
    QString completion()
    {
        EXPECT_TRUE(testing_support::waitUntil([this] { return window->openMessage() != nullptr; }, 20000));
        QMessageBox *box = window->openMessage();
        if (!box)
            return {};
        const QString text = box->text();
        box->accept();
        EXPECT_TRUE(testing_support::waitUntil([this] { return window->openMessage() == nullptr; })) << "box gone";
        return text;
    }
};

TEST_F(SystemApplyWindow, WithoutAHelperTheRunSaysSoAndTheStoreIsWritten)
{
    setEnglish(true);
    helper = tuner::HelperLaunch::forHelper(folder.filePath(QStringLiteral("qelvor-apply")), true);
    open();
    runRun();
    const QString text = completion();
    EXPECT_TRUE(text.startsWith(QStringLiteral("The values were saved, but not applied to this computer: the helper "
                                               "program qelvor-apply is missing")))
        << text.toStdString();
    EXPECT_EQ(read(tuner::ParameterPages::kMstcpKey, QStringLiteral("DefaultRcvWindow")),
              tuner::RegistryValue::text(QStringLiteral("4288")));
}

TEST_F(SystemApplyWindow, ClosingWhileTheHelperRunsWaitsForItSoNoReplacedValueIsLost)
{
    // A stand-in helper that takes its time and applies one setting.
    helper = {QStringLiteral("/bin/sh"), QStringLiteral("/bin/sh"),
              {"-c", "cat >/dev/null; sleep 0.5; echo 'set net.ipv4.tcp_sack 0 was 1'; echo done"}, false};
    open();
    window->show();
    window->cmdAcelerar->click();
    window->close();
    EXPECT_TRUE(window->isVisible()) << "still applying";
    EXPECT_FALSE(window->cmdCancelar->isEnabled());
    ASSERT_TRUE(testing_support::waitUntil([this] { return !window->isVisible(); }, 10000));
    EXPECT_EQ(tuner::SystemOriginals(registry).lines(), QStringList{QStringLiteral("set net.ipv4.tcp_sack 1")});
}

TEST_F(SystemApplyWindow, AsANormalUserWithoutPolkitTheMessageSaysSavedButNotApplied)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run pkexec as another user";
    if (QStandardPaths::findExecutable(QStringLiteral("pkexec")).isEmpty())
        GTEST_SKIP() << "pkexec is not installed (scripts/setup.sh installs it)";
    // pkexec as the unprivileged user nobody, exactly as the tuner starts it for a normal user.
    const QString helperPath = QStringLiteral(BIN_DIR "/qelvor-apply");
    helper = {helperPath, QStringLiteral("setpriv"),
              {"--reuid=65534", "--regid=65534", "--clear-groups", "pkexec", helperPath}, true};
    open();
    runRun();
    const QString text = completion();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Los valores se han guardado, pero no se han aplicado a este equipo: ")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("polkit"))) << text.toStdString();
    ASSERT_TRUE(window->systemOutcome());
    EXPECT_FALSE(window->systemOutcome()->applied());
    EXPECT_TRUE(tuner::SystemOriginals(registry).lines().isEmpty()) << "nothing was replaced";
}

// The namespace holds a veth pair and a tap link (whose MTU tops out at 65521), all up.
class SystemApplyInNamespace : public SystemApplyWindow {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to build a network namespace";
        ASSERT_TRUE(ns.ready());
        table.setRows({fakes::makeRow(1, QStringLiteral("lo"), 0, 0, platform::IfTypeLoopback),
                       fakes::makeRow(2, QStringLiteral("vA")), fakes::makeRow(4, QStringLiteral("tp0"))});
        listInterfaces({QStringLiteral("lo"), QStringLiteral("vA"), QStringLiteral("tp0")});
        helper = {QStringLiteral(BIN_DIR "/qelvor-apply"), QStringLiteral("ip"),
                  {"netns", "exec", ns.name(), QStringLiteral(BIN_DIR "/qelvor-apply")}, false};
        // The window reads the receive buffers' bounds where the namespace keeps them.
        procSys = data.filePath(QStringLiteral("proc"));
        QDir().mkpath(procSys + QStringLiteral("/net/ipv4"));
        QFile rmem(procSys + QStringLiteral("/net/ipv4/tcp_rmem"));
        ASSERT_TRUE(rmem.open(QIODevice::WriteOnly));
        rmem.write(QByteArray::fromStdString(sysctl("net.ipv4.tcp_rmem")));
        rmem.close();
        for (const char *key : kKeys)
            originals[key] = sysctl(key);
        originals["mtu vA"] = mtu("vA");
        originals["mtu tp0"] = mtu("tp0");
    }

    std::string sysctl(const std::string &key) { return ns.sysctl(key); }
    std::string mtu(const char *link) { return ns.mtu(link); }
    bool hasIpv6(const char *link) { return !sysctl(std::string("net.ipv6.conf.") + link + ".hop_limit").empty(); }
    std::map<std::string, std::string> now()
    {
        std::map<std::string, std::string> values;
        for (const char *key : kKeys)
            values[key] = sysctl(key);
        values["mtu vA"] = mtu("vA");
        values["mtu tp0"] = mtu("tp0");
        return values;
    }
    std::string rmemFor(qint64 receiveWindow)
    {
        return apply::joinValues(tuner::receiveBuffers(receiveWindow, *apply::splitValues(originals["net.ipv4.tcp_rmem"])));
    }

    static constexpr const char *kKeys[] = {"net.ipv4.tcp_rmem",        "net.ipv4.ip_default_ttl",
                                            "net.ipv6.conf.all.hop_limit", "net.ipv6.conf.default.hop_limit",
                                            "net.ipv6.conf.vA.hop_limit", "net.ipv4.ip_no_pmtu_disc",
                                            "net.ipv4.tcp_sack",          "net.ipv4.tcp_retries2"};
    tuner_testing::LinkNamespace ns;
    std::map<std::string, std::string> originals;
};

TEST_F(SystemApplyInNamespace, EachPresetThenOkThenRestoreReachTheKernelAndComeBack)
{
    setEnglish(true);
    open();
    struct Preset {
        int option;
        const char *mtu;
        qint64 window;
    };
    for (const Preset &preset : {Preset{8, "576", 4288}, Preset{6, "1492", 4288}, Preset{5, "1500", 371260}}) {
        SCOPED_TRACE(preset.option);
        window->optTipoConexion[preset.option]->click();
        runRun();
        const QString text = completion();
        EXPECT_TRUE(text.startsWith(QStringLiteral("Your Internet connection has been successfully accelerated.")))
            << text.toStdString();
        const std::map<std::string, std::string> values = now();
        EXPECT_EQ(values.at("net.ipv4.tcp_rmem"), rmemFor(preset.window));
        EXPECT_EQ(values.at("net.ipv4.ip_default_ttl"), "128");
        EXPECT_EQ(values.at("net.ipv6.conf.all.hop_limit"), "128");
        EXPECT_EQ(values.at("net.ipv6.conf.default.hop_limit"), "128");
        EXPECT_EQ(values.at("mtu vA"), preset.mtu);
        EXPECT_EQ(values.at("mtu tp0"), preset.mtu);
        EXPECT_EQ(values.at("net.ipv4.tcp_sack"), originals.at("net.ipv4.tcp_sack")) << "a preset leaves the options";
        if (preset.option == 8) {
            EXPECT_TRUE(text.contains(QLatin1String("An MTU below 1280 takes IPv6 off a link: vA, tp0 has no IPv6 now.")))
                << text.toStdString();
            EXPECT_FALSE(hasIpv6("vA"));
        } else {
            EXPECT_TRUE(hasIpv6("vA")) << "an MTU of 1280 or more brings IPv6 back";
            EXPECT_EQ(values.at("net.ipv6.conf.vA.hop_limit"), "128");
        }
    }

    // OK: the whole set, with an MTU one link refuses.
    tuner::ParameterPages &pages = window->pages();
    pages.txtMTU->setText(QStringLiteral("65535"));
    pages.ccrpSlider1->setValue(77);
    pages.chkMTU->setChecked(true);
    pages.Check1->setChecked(false);
    pages.Check2->setChecked(true);
    window->show();
    window->cmdAceptar->click();
    ASSERT_TRUE(testing_support::waitUntil([this] { return window->openMessage() != nullptr; }, 20000));
    EXPECT_EQ(window->openMessage()->text(), QStringLiteral("The MTU was not set on tp0: the link takes no more than 65521."));
    window->openMessage()->accept();
    EXPECT_TRUE(testing_support::waitUntil([this] { return !window->isVisible(); }));
    std::map<std::string, std::string> values = now();
    EXPECT_EQ(values.at("net.ipv4.ip_default_ttl"), "77");
    EXPECT_EQ(values.at("net.ipv6.conf.vA.hop_limit"), "77");
    EXPECT_EQ(values.at("net.ipv4.ip_no_pmtu_disc"), "0");
    EXPECT_EQ(values.at("net.ipv4.tcp_sack"), "0");
    EXPECT_EQ(values.at("net.ipv4.tcp_retries2"), "8");
    EXPECT_EQ(values.at("mtu vA"), "65535");
    EXPECT_EQ(values.at("mtu tp0"), "1500") << "refused, and the rest applied";
    EXPECT_EQ(values.at("net.ipv4.tcp_rmem"), rmemFor(371260));

    // --restore: every value as it was before the first preset.
    tuner::SystemRestore restore(registry, helper);
    std::optional<ApplyOutcome> restored;
    QObject::connect(&restore, &tuner::SystemRestore::finished, [&](const ApplyOutcome &o) { restored = o; });
    ASSERT_TRUE(restore.start({QStringLiteral("vA"), QStringLiteral("tp0")}));
    ASSERT_TRUE(testing_support::waitUntil([&] { return restored.has_value(); }, 20000));
    EXPECT_TRUE(tuner::SystemRestore::complete(*restored)) << tuner::SystemRestore::describe(*restored, true).toStdString();
    EXPECT_EQ(now(), originals);
    EXPECT_TRUE(tuner::SystemOriginals(registry).lines().isEmpty()) << "nothing left to put back";
    tuner::SystemRestore again(registry, helper);
    EXPECT_FALSE(again.start({QStringLiteral("vA")}));
}

TEST(QelvorRestore, AsANormalUserItSaysNothingWasPutBackAndWhyInTheUsersLanguage)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the tuner as another user";
    QTemporaryDir home;
    QFile::setPermissions(home.path(), QFile::Permissions(0x7777));
    const QString registryFile = home.filePath(QStringLiteral("registry.sqlite3"));
    {
        platform::SqliteRegistryStore store(registryFile);
        tuner::clsRegistry registry(store);
        tuner::SystemOriginals(registry).keep({*apply::parseAnswer("set net.ipv4.ip_default_ttl 128 was 64")});
    }
    QFile::setPermissions(registryFile, QFile::Permissions(0x6666));
    // The marker a normal user can make: in their own configuration folder.
    QDir().mkpath(home.filePath(QStringLiteral("config/qelvor/english.dll")));

    QProcess p;
    QProcessEnvironment env;
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("TELLURATE_REGISTRY"), registryFile);
    env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("setpriv"),
            {"--reuid=65534", "--regid=65534", "--clear-groups", QStringLiteral(BIN_DIR "/qelvor"), "--restore"});
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString said = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 1) << said.toStdString();
    EXPECT_TRUE(said.startsWith(QStringLiteral("Nothing was put back: "))) << said.toStdString();
    EXPECT_TRUE(said.contains(QLatin1String("pkexec")) || said.contains(QLatin1String("polkit"))) << said.toStdString();
}

} // namespace
