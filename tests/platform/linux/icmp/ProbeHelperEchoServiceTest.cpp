// The probe helper's client against stand-in helpers (shell scripts that speak the protocol), so
// that its start, a helper that dies and one that refuses can be shown without privileges.
#include "platform/linux/icmp/ProbeHelperEchoService.h"
#include "tests/support/EventLoop.h"
#include "tests/support/Ipv4.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

using platform::EchoReply;
using platform::ProbeHelperEchoService;
using testing_support::waitUntil;

namespace {

// Answers every request with a success from 127.0.0.1.
constexpr const char *AnswerAll =
    "while read token rest; do echo \"$token reply ip-4 127.0.0.1 status 0 round-trip-ms 1 size 0 ttl 64\"; done\n";

class StandIn : public testing::Test {
protected:
    // A helper whose body is `script` (run by sh, with the test's folder as $DIR).
    QString helper(const QString &script)
    {
        const QString path = m_dir.filePath(QStringLiteral("echoprobe"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral("#!/bin/sh\nPATH=/usr/bin:/bin\nDIR=%1\n%2").arg(m_dir.path(), script).toUtf8());
        file.close();
        EXPECT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        return path;
    }
    QString dir() const { return m_dir.path(); }

    // Sends one probe and waits for its answer.
    static std::optional<EchoReply> probe(ProbeHelperEchoService &service)
    {
        QObject context;
        std::optional<EchoReply> got;
        const platform::Status sent = service.send({testing_support::ip("127.0.0.1"), 64, QByteArray(), 1000}, &context,
                                                   [&](const EchoReply &reply) { got = reply; });
        EXPECT_TRUE(sent.ok());
        waitUntil([&] { return got.has_value(); }, 10000);
        return got;
    }

private:
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(StandIn, SendReturnsBeforeTheHelperIsReadyAndTheProbeGoesOutOnceItIs)
{
    // The helper says ready only once the test opens its gate, which it does after send()
    // returned: a send that waited for the helper would never return.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir() + "/gate").constData(), 0600), 0);
    ProbeHelperEchoService service(helper(QStringLiteral("read gate < \"$DIR/gate\"\necho \"0 ready\"\n") + AnswerAll));
    QObject context;
    std::optional<EchoReply> got;
    ASSERT_TRUE(service.send({testing_support::ip("127.0.0.1"), 64, QByteArray(), 1000}, &context,
                             [&](const EchoReply &reply) { got = reply; })
                    .ok());
    EXPECT_FALSE(got.has_value());
    const int gate = ::open(QFile::encodeName(dir() + "/gate").constData(), O_WRONLY);
    ASSERT_GE(gate, 0);
    ASSERT_EQ(::write(gate, "go\n", 3), 3);
    ::close(gate);
    ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
    EXPECT_EQ(got->status, platform::EchoSuccess);
    EXPECT_TRUE(got->failure.isEmpty());
}

TEST_F(StandIn, AHelperThatDiesIsStartedAgainOnTheNextSend)
{
    // The first copy dies with a probe in flight (as under the OOM killer); later ones serve.
    ProbeHelperEchoService service(helper(QStringLiteral("echo x >> \"$DIR/starts\"\necho \"0 ready\"\n"
                                                         "[ $(wc -l < \"$DIR/starts\") -eq 1 ] && read line && kill -KILL $$\n")
                                          + AnswerAll));
    const auto lost = probe(service);
    ASSERT_TRUE(lost.has_value());
    EXPECT_EQ(lost->status, platform::EchoGeneralFailure);
    EXPECT_TRUE(lost->failure.isEmpty()) << "it was running: no start failure to tell";
    const auto next = probe(service);
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->status, platform::EchoSuccess);
    QFile starts(dir() + "/starts");
    ASSERT_TRUE(starts.open(QIODevice::ReadOnly));
    EXPECT_EQ(starts.readAll().count('\n'), 2);
}

TEST_F(StandIn, AStartThatFailsAnswersWithTheReason)
{
    struct Case {
        const char *firstWords;   // what the helper says, then it ends
        const char *reason;
    };
    const Case cases[] = {
        {"echo \"0 raw-socket-refused 1\"", "could not open its raw socket (Operation not permitted)"},
        {"echo \"0 too-many-copies\"", "runs 4 times for this user already"},
        {"echo nonsense", "did not start as expected"},
        {"exit 3", "ended before it was ready"},
    };
    for (const Case &c : cases) {
        ProbeHelperEchoService service(helper(QString::fromUtf8(c.firstWords) + "\n"));
        service.setFailureText([](const platform::Error &e) { return "Cannot send: " + e.message; });
        const auto reply = probe(service);
        ASSERT_TRUE(reply.has_value()) << c.firstWords;
        EXPECT_EQ(reply->status, platform::EchoGeneralFailure) << c.firstWords;
        EXPECT_TRUE(reply->failure.startsWith("Cannot send: ")) << reply->failure.toStdString();
        EXPECT_TRUE(reply->failure.contains(c.reason)) << reply->failure.toStdString();
    }
}

TEST(ProbeHelperEchoService, AMissingHelperIsRefusedAtOnce)
{
    ProbeHelperEchoService service(QStringLiteral("/nonexistent/echoprobe"));
    QObject context;
    const platform::Status sent =
        service.send({testing_support::ip("127.0.0.1"), 64, QByteArray(), 1000}, &context, [](const EchoReply &) {});
    ASSERT_FALSE(sent.ok());
    EXPECT_EQ(sent.error().code, ENOENT);
}
