// The settings helper as a program: run for real inside a network namespace the test builds (its
// kernel settings and link MTUs belong to that namespace alone), and as a normal user.
#include "tests/support/HardenedProgram.h"
#include "tests/tuner/apply/LinkNamespace.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace {

const QString Helper = QStringLiteral(BIN_DIR "/qelvor-apply");

struct Ran {
    std::string out;
    int exitCode = -1;
};

Ran runHelper(const QString &program, const QStringList &arguments, const QByteArray &input)
{
    QProcess p;
    p.start(program, arguments);
    p.write(input);
    p.closeWriteChannel();
    Ran ran;
    if (p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit)
        ran.exitCode = p.exitCode();
    ran.out = p.readAllStandardOutput().toStdString();
    return ran;
}

class HelperInNamespace : public testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to build a network namespace";
        ASSERT_TRUE(ns.ready());
    }
    Ran inside(const QByteArray &request)
    {
        return runHelper(QStringLiteral("ip"), {"netns", "exec", ns.name(), Helper}, request);
    }
    std::string sysctl(const char *key) { return ns.sysctl(key); }
    std::string mtu(const char *link) { return ns.mtu(link); }

    tuner_testing::LinkNamespace ns;
};

TEST_F(HelperInNamespace, AppliesTheRequestReportsARefusedMtuAndWritesNoDropInThere)
{
    const std::string ttlBefore = sysctl("net.ipv4.ip_default_ttl");
    const Ran ran = inside("qelvor-apply 1\n"
                           "set net.ipv4.ip_default_ttl 99\n"
                           "set net.ipv4.tcp_sack 0\n"
                           "set net.ipv4.tcp_rmem 4096 742520 6291456\n"
                           "mtu vA 1400\n"
                           "mtu tp0 65535\n"
                           "drop-in write\n"
                           "end\n");
    EXPECT_EQ(ran.exitCode, 0);
    EXPECT_TRUE(ran.out.starts_with("set net.ipv4.ip_default_ttl 99 was " + ttlBefore + "\n")) << ran.out;
    EXPECT_TRUE(ran.out.find("\nmtu vA 1400 was 1500\n") != std::string::npos) << ran.out;
    EXPECT_TRUE(ran.out.find("\nrefused mtu tp0 above-maximum 65521\n") != std::string::npos) << ran.out;
    EXPECT_TRUE(ran.out.ends_with("\ndrop-in other-namespace\ndone\n")) << ran.out;
    EXPECT_EQ(sysctl("net.ipv4.ip_default_ttl"), "99");
    EXPECT_EQ(sysctl("net.ipv4.tcp_sack"), "0");
    EXPECT_EQ(sysctl("net.ipv4.tcp_rmem"), "4096 742520 6291456");
    EXPECT_EQ(mtu("vA"), "1400");
    EXPECT_EQ(mtu("tp0"), "1500");
}

TEST_F(HelperInNamespace, ABadRequestChangesNothing)
{
    const std::string ttl = sysctl("net.ipv4.ip_default_ttl");
    struct Case {
        QByteArray request;
        std::string answer;
    };
    const Case cases[] = {
        {QByteArray("\x00\x01garbage\n", 10), "invalid 1 malformed\n"},
        {"qelvor-apply 1\nset net.ipv4.ip_default_ttl 77\nset kernel.modprobe 1\ndrop-in write\nend\n",
         "invalid 3 unknown-setting\n"},
        {"qelvor-apply 1\nset net.ipv4.ip_default_ttl 77\nmtu vA 70000\ndrop-in write\nend\n",
         "invalid 3 out-of-range\n"},
        {"qelvor-apply 1\nset net.ipv4.ip_default_ttl 77\nmtu eth0 1500\ndrop-in write\nend\n",
         "invalid 3 unknown-link\n"},
    };
    for (const Case &c : cases) {
        const Ran ran = inside(c.request);
        EXPECT_EQ(ran.out, c.answer);
        EXPECT_EQ(sysctl("net.ipv4.ip_default_ttl"), ttl);
        EXPECT_EQ(mtu("vA"), "1500");
    }
}

TEST(HelperProgram, LinksLibcAloneAndCarriesTheHardeningFlags)
{
#ifdef SUITE_SANITIZE
    GTEST_SKIP() << "a sanitizer build links the sanitizers' runtimes into the helper";
#endif
    testing_support::expectLibcAloneAndHardened(Helper);
}

TEST(HelperProgram, AnswersHelpAndVersionAndTakesNoOtherArgument)
{
    const Ran help = runHelper(Helper, {"--help"}, {});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: qelvor-apply")) << help.out;
    const Ran version = runHelper(Helper, {"--version"}, {});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "qelvor-apply " SUITE_VERSION "\n");
    const Ran other = runHelper(Helper, {"--root=/tmp"}, "qelvor-apply 1\ndrop-in remove\nend\n");
    EXPECT_EQ(other.exitCode, 2);
    EXPECT_TRUE(other.out.empty());
}

TEST(HelperProgram, RunByANormalUserItSaysItNeedsRootAndReadsNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to become another user";
    const Ran ran = runHelper(QStringLiteral("setpriv"),
                              {"--reuid=65534", "--regid=65534", "--clear-groups", Helper},
                              "qelvor-apply 1\nset net.ipv4.ip_default_ttl 1\ndrop-in remove\nend\n");
    EXPECT_EQ(ran.exitCode, 1);
    EXPECT_EQ(ran.out, "needs-root\n");
}

} // namespace

namespace {

// What `pid` waits on, from /proc/PID/syscall: "0 0x0 ..." is a read of descriptor 0.
bool readingItsRequest(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/syscall").arg(pid));
    return file.open(QIODevice::ReadOnly) && file.readAll().startsWith("0 0x0 ");
}

} // namespace

TEST_F(HelperInNamespace, ClosesEveryDescriptorItInheritsBeyondTheStandardThree)
{
    QProcess run;
    // Descriptor 7 is left open across the exec, as a careless parent would leave it.
    run.start(QStringLiteral("/bin/sh"),
              {"-c", QStringLiteral("exec 7</dev/null; exec ip netns exec %1 %2").arg(ns.name(), Helper)});
    ASSERT_TRUE(run.waitForStarted());
    bool reading = false;
    for (int i = 0; i < 200 && !(reading = readingItsRequest(run.processId())); ++i)
        QThread::msleep(25);
    const QStringList open = QDir(QStringLiteral("/proc/%1/fd").arg(run.processId()))
                                 .entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    run.write("not a request\n");
    run.closeWriteChannel();
    ASSERT_TRUE(run.waitForFinished(10000));
    ASSERT_TRUE(reading) << "the helper never waited for its request";
    EXPECT_EQ(open, (QStringList{"0", "1", "2"}));
    EXPECT_EQ(run.readAllStandardOutput(), "invalid 1 no-header\n");
}
