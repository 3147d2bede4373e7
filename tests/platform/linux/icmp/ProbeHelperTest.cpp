// The probe helper as a process: what it keeps of its privileges, and how it answers requests
// good and bad, in a namespace of the test's own.
#include "tests/platform/linux/Netns.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <map>
#include <string>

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

TEST_F(ProbeHelper, WaitingProbesAreLimitedAndTheirTokensUnique)
{
    silence();   // every probe waits for its time-out
    QByteArray requests;
    for (int token = 1; token <= 1025; ++token)
        requests += QByteArray::number(token) + " send-probe ip-4 127.0.0.1 ttl 64 size 0 timeout 1000\n";
    requests += "1 send-probe ip-4 127.0.0.1 ttl 64 size 0 timeout 1000\n";
    m_helper->send(requests);
    // Refusals come at once; the 1024 waiting probes then time out together.
    const auto got = m_helper->lines(1026, 4000);
    ASSERT_EQ(got.size(), 1026u);
    EXPECT_EQ(got[0], "1025 probes-exhausted");
    EXPECT_EQ(got[1], "1 invalid-argument") << "token 1 was still waiting";
    for (size_t i = 2; i < got.size(); ++i)
        EXPECT_TRUE(got[i].contains(" reply ip-4 0.0.0.0 status 11010 ")) << got[i].constData();
}
