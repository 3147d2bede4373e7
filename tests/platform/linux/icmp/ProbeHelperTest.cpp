// The probe helper as a process: what it keeps of its privileges, and how it answers requests
// good and bad, in a namespace of the test's own.
#include "platform/linux/icmp/wire/ProbeProtocol.h"
#include "tests/platform/linux/Netns.h"
#include "tests/support/HardenedProgram.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QThread>

#include <map>
#include <string>

namespace probe = platform::probe;

namespace {

class Helper {
public:
    explicit Helper(const std::string &ns)
    {
        m_process.start(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("exec"),
                                               QString::fromStdString(ns), QStringLiteral(BIN_DIR "/echoprobe")});
    }
    ~Helper()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    QProcess &process() { return m_process; }
    void send(const QByteArray &bytes) { m_process.write(bytes); }

    // The next answer line, or empty after `ms` without one.
    QByteArray line(int ms = 3000)
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(ms))
                return {};
        }
        return m_process.readLine().trimmed();
    }
    // Lines until `count` have come or `ms` pass without one.
    std::vector<QByteArray> lines(size_t count, int ms = 3000)
    {
        std::vector<QByteArray> got;
        while (got.size() < count) {
            QByteArray l = line(ms);
            if (l.isEmpty())
                break;
            got.push_back(l);
        }
        return got;
    }

    // The fields of /proc/PID/status that tell what the helper may still do.
    std::map<QByteArray, QByteArray> privileges()
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(m_process.processId()));
        std::map<QByteArray, QByteArray> fields;
        if (!status.open(QIODevice::ReadOnly))
            return fields;
        for (const QByteArray &row : status.readAll().split('\n')) {
            const int colon = row.indexOf(':');
            if (colon > 0)
                fields[row.left(colon)] = row.mid(colon + 1).trimmed();
        }
        return fields;
    }

private:
    QProcess m_process;
};

class ProbeHelper : public testing::Test {
protected:
    void SetUp() override
    {
        SKIP_UNLESS_ROOT();
        m_ns = std::make_unique<netns::Loopback>();
        ASSERT_TRUE(m_ns->ok());
        m_helper = std::make_unique<Helper>(m_ns->name());
        ASSERT_EQ(m_helper->line(), "0 ready");
    }
    void silence()
    {
        ASSERT_TRUE(netns::run("ip netns exec " + m_ns->name() + " sysctl -qw net.ipv4.icmp_echo_ignore_all=1"));
    }

    std::unique_ptr<netns::Loopback> m_ns;
    std::unique_ptr<Helper> m_helper;
};

} // namespace

TEST_F(ProbeHelper, ServesWithNoCapabilityLeftAndNoWayToGainOne)
{
    // Started by root, with every capability: all of them are gone before it reads a request.
    const auto status = m_helper->privileges();
    ASSERT_FALSE(status.empty());
    for (const char *set : {"CapInh", "CapPrm", "CapEff", "CapAmb"})
        EXPECT_EQ(status.at(set), "0000000000000000") << set;
    EXPECT_EQ(status.at("NoNewPrivs"), "1");
    m_helper->send("1 send-probe ip-4 127.0.0.1 ttl 64 size 56 timeout 2000\n");
    const QByteArray reply = m_helper->line();
    EXPECT_TRUE(reply.startsWith("1 reply ip-4 127.0.0.1 status 0 round-trip-ms ")) << reply.constData();
    EXPECT_TRUE(reply.endsWith(" size 56 ttl 64")) << reply.constData();
}

TEST_F(ProbeHelper, SendsIcmpv6ProbesBesideIcmpOnes)
{
    // An IPv6 reply, an IPv4 one, an IPv6 address without a route (answered at once), and a
    // link-local address with its interface (the loopback's index is 1).
    ASSERT_TRUE(netns::run("ip -n " + m_ns->name() + " -6 addr add fe80::1/64 dev lo nodad"));
    m_helper->send("1 send-probe ip-6 ::1 ttl 64 size 56 timeout 2000\n"
                   "2 send-probe ip-4 127.0.0.1 ttl 64 size 8 timeout 2000\n"
                   "3 send-probe ip-6 2001:db8::1 ttl 64 size 0 timeout 2000\n"
                   "4 send-probe ip-6 fe80::1%1 ttl 64 size 0 timeout 2000\n");
    std::map<QByteArray, QByteArray> byToken;
    for (const QByteArray &line : m_helper->lines(4))
        byToken[line.left(line.indexOf(' '))] = line;
    ASSERT_EQ(byToken.size(), 4u);
    EXPECT_TRUE(byToken["1"].startsWith("1 reply ip-6 ::1 status 0 round-trip-ms ")) << byToken["1"].constData();
    EXPECT_TRUE(byToken["1"].endsWith(" size 56 ttl 64")) << "the reply's hop limit: " << byToken["1"].constData();
    EXPECT_TRUE(byToken["2"].startsWith("2 reply ip-4 127.0.0.1 status 0 ")) << byToken["2"].constData();
    EXPECT_EQ(byToken["3"], "3 reply ip-6 :: status 11002 round-trip-ms 0 size 0 ttl 0");
    EXPECT_TRUE(byToken["4"].startsWith("4 reply ip-6 fe80::1%1 status 0 ")) << byToken["4"].constData();
}

TEST_F(ProbeHelper, RefusesWhatIsMalformedAndGoesOnServing)
{
    m_helper->send("junk\n" + QByteArray(10000, 'x') + "\n4 send-probe ip-4 127.0.0.1 ttl 300 size 1 timeout 1\n"
                   "5 traceroute 127.0.0.1\n6 send-probe ip-4 127.0.0.1 ttl 9 size 8 timeout 2000\n");
    const auto got = m_helper->lines(5);
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0], "0 invalid-argument");
    EXPECT_EQ(got[1], "0 invalid-argument") << "the overlong line, once";
    EXPECT_EQ(got[2], "4 invalid-argument");
    EXPECT_EQ(got[3], "5 unknown-command");
    EXPECT_TRUE(got[4].startsWith("6 reply ip-4 127.0.0.1 status 0 ")) << got[4].constData();
    // Closing its input ends it once nothing is waiting.
    m_helper->process().closeWriteChannel();
    ASSERT_TRUE(m_helper->process().waitForFinished(3000));
    EXPECT_EQ(m_helper->process().exitCode(), 0);
}

TEST_F(ProbeHelper, SendsABurstThenRefusesWhatItsBudgetsDoNotCover)
{
    silence();   // every probe waits for its time-out
    // Probes beyond the burst are refused at once; a token still waiting cannot be used again.
    QByteArray requests;
    for (int token = 1; token <= probe::ProbeBurst + 4; ++token)
        requests += QByteArray::number(token) + " send-probe ip-4 127.0.0.1 ttl 64 size 0 timeout 1000\n";
    requests += "1 send-probe ip-4 127.0.0.1 ttl 64 size 0 timeout 1000\n";
    m_helper->send(requests);
    const auto refused = m_helper->lines(5, 500);
    ASSERT_EQ(refused.size(), 5u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(refused[size_t(i)], QByteArray::number(probe::ProbeBurst + 1 + i) + " rate-limited");
    EXPECT_EQ(refused[4], "1 invalid-argument") << "token 1 was still waiting";
    const auto timedOut = m_helper->lines(size_t(probe::ProbeBurst), 3000);
    ASSERT_EQ(timedOut.size(), size_t(probe::ProbeBurst));
    for (const QByteArray &line : timedOut)
        EXPECT_TRUE(line.contains(" reply ip-4 0.0.0.0 status 11010 ")) << line.constData();

    // The byte budget: two of the largest probes at once, not a third.
    m_helper->send("101 send-probe ip-4 127.0.0.1 ttl 64 size 65500 timeout 100\n"
                   "102 send-probe ip-4 127.0.0.1 ttl 64 size 65500 timeout 100\n"
                   "103 send-probe ip-4 127.0.0.1 ttl 64 size 65500 timeout 100\n");
    const auto big = m_helper->lines(3);
    ASSERT_EQ(big.size(), 3u);
    EXPECT_EQ(big[0], "103 rate-limited");
    EXPECT_TRUE(big[1].startsWith("101 reply ip-4 0.0.0.0 status 11010 ")) << big[1].constData();
    EXPECT_TRUE(big[2].startsWith("102 reply ip-4 0.0.0.0 status 11010 ")) << big[2].constData();
}

TEST_F(ProbeHelper, WaitingProbesAreLimited)
{
    silence();
    // Sent below the rate; still, a helper that reads several batches at once (a busy machine)
    // refuses what goes beyond its burst. Those probes are not waiting and are sent again, so
    // that only the waiting limit can refuse. An unknown command, answered at once and in order,
    // tells when every request before it has been read.
    const auto probeLine = [](std::uint32_t token) {
        return QByteArray::number(token) + " send-probe ip-4 127.0.0.1 ttl 64 size 0 timeout 60000\n";
    };
    std::uint32_t token = 0;
    int waiting = 0;
    while (waiting < probe::MaxWaitingProbes) {
        QByteArray requests;
        for (int i = 0; i < 10 && waiting < probe::MaxWaitingProbes; ++i, ++waiting)
            requests += probeLine(++token);
        const QByteArray marker = QByteArray::number(++token);
        m_helper->send(requests + marker + " sync\n");
        for (QByteArray answer = m_helper->line(); answer != marker + " unknown-command"; answer = m_helper->line()) {
            ASSERT_TRUE(answer.endsWith(" rate-limited")) << answer.constData();
            --waiting;
        }
        QThread::msleep(25);
    }
    m_helper->send(probeLine(++token));
    EXPECT_EQ(m_helper->line(), QByteArray::number(token) + " probes-exhausted");
}

TEST(ProbeHelperBuild, LinksLibcAloneAndCarriesTheHardeningFlags)
{
#ifdef SUITE_SANITIZE
    GTEST_SKIP() << "a sanitizer build links the sanitizers' runtimes into the helper";
#endif
    testing_support::expectLibcAloneAndHardened(QStringLiteral(BIN_DIR "/echoprobe"));
}
