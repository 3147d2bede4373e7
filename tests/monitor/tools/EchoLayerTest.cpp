#include "monitor/tools/EchoLayer.h"

#include "tests/fakes/FakeEchoService.h"
#include "tests/fakes/FakeNameService.h"
#include "tests/support/EventLoop.h"

#include <gtest/gtest.h>

using fakes::echoReply;
using fakes::ipv4;
using testing_support::waitUntil;
using tools::EchoLayer;
using tools::HopRow;

namespace {

constexpr std::uint32_t kTarget = ipv4(10, 0, 0, 9);

// A layer wired to the fakes, with its reports gathered as the windows would show them.
class EchoLayerTest : public ::testing::Test {
protected:
    EchoLayerTest() { names.addHost("target", {kTarget}); }

    EchoLayer &layer(EchoLayer::Owner owner)
    {
        EchoLayer::Reporting r;
        r.busy = [this](bool running) { busy.push_back(running); };
        r.setStatus = [this](const QString &t) { status = t; };
        r.appendStatus = [this](const QString &t) { status += t; };
        r.message = [this](const QString &t) { messages << t; };
        r.destination = [this](const QString &t) { destination = t; };
        r.progress = [this](const QString &t) { progress = t; };
        r.addHop = [this](const HopRow &row) { hops.append(row); };
        m_layer = std::make_unique<EchoLayer>(owner, echo, names, std::move(r));
        return *m_layer;
    }
    bool runToEnd() { return waitUntil([this] { return !m_layer->running(); }); }
    QList<int> sentTtls() const
    {
        QList<int> ttls;
        for (const auto &r : echo.requests)
            ttls << r.ttl;
        return ttls;
    }

    fakes::FakeEchoService echo;
    fakes::FakeNameService names;
    std::vector<bool> busy;
    QString status, destination, progress;
    QStringList messages;
    QList<HopRow> hops;

private:
    std::unique_ptr<EchoLayer> m_layer;
};

QString replyLine(int rtt, int bytes = 32, int ttl = 64, const char *from = "10.0.0.9")
{
    return QStringLiteral(" Reply from %1: Bytes = %2 RTT = %3ms TTL = %4\r\n").arg(from).arg(bytes).arg(rtt).arg(ttl);
}

TEST(EchoLayerTable, EveryStatusMessageKeepsItsTextAndUnlistedOnesAreEmpty)
{
    const std::pair<int, const char *> table[] = {
        {0, "Success"},
        {11001, "Buffer too Small"},
        {11002, "Destination Unreahable"},
        {11003, "Destination Host Not Reachable"},
        {11004, "Destination Protocol Not Reachable"},
        {11005, "Destination Port Not Reachable"},
        {11006, "No Resources Available"},
        {11007, "Bad Option"},
        {11008, "Hardware Error"},
        {11009, "Packet too Big"},
        {11010, "Requested Timed Out"},
        {11011, "Bad Request"},
        {11012, "Bad Route"},
        {11014, "TTL Exprd Reassemb"},
        {11015, "Parameter Problem"},
        {11016, "Source Quench"},
        {11017, "Option too Big"},
        {11018, "Bad Destination"},
        {11019, "Address Deleted"},
        {11020, "Spec MTU Change"},
        {11021, "MTU Change"},
        {11022, "Unload"},
        {11050, "General Failure"},
    };
    for (const auto &[status, text] : table)
        EXPECT_EQ(EchoLayer::GetRCode(status), QString::fromLatin1(text)) << status;

    // Time-to-live expired in transit (11013) is not in the table, nor is anything beside it.
    for (int status : {11013, 11000, 11023, 11049, 11051, 1, -1, 11001 + 65536})
        EXPECT_EQ(EchoLayer::GetRCode(status), QString()) << status;
}

TEST(EchoLayerTable, HopLabelsPadBelowTen)
{
    EXPECT_EQ(EchoLayer::hopLabel(1), " # 01");
    EXPECT_EQ(EchoLayer::hopLabel(9), " # 09");
    EXPECT_EQ(EchoLayer::hopLabel(10), " # 10");
    EXPECT_EQ(EchoLayer::hopLabel(255), " # 255");
}

TEST(EchoLayerTable, VersionCheckWantsAtLeastOneDotOne)
{
    // Granted versions: major in the low byte, minor in the high byte.
    const std::pair<int, bool> cases[] = {{0x0101, true},  {0x0202, true},  {0x0002, true},  {0x0001, false},
                                          {0x0100, false}, {0x0000, false}, {0xFF00, false}, {0x0301, true}};
    for (auto [granted, supported] : cases)
        EXPECT_EQ(EchoLayer::versionSupported(granted), supported) << std::hex << granted;
}

TEST(EchoLayerTable, BytesOfAWord)
{
    EXPECT_EQ(EchoLayer::LoByte(0x0202), 2);
    EXPECT_EQ(EchoLayer::LoByte(0x12FE), 0xFE);
    EXPECT_EQ(EchoLayer::HiByte(0x0101), 1);
    EXPECT_EQ(EchoLayer::HiByte(0x7F00), 0x7F);
    EXPECT_EQ(EchoLayer::HiByte(0xFF00), 0xFF); // signed word: -256 / 256 = -1, AND 0xFF
    EXPECT_EQ(EchoLayer::HiByte(0xFE80), 0xFF); // -384 / 256 = -1 (the fraction dropped), AND 0xFF
}

TEST_F(EchoLayerTest, PingLogsEveryReplyAndTheAverage)
{
    for (int rtt : {1, 2, 3, 4})
        echo.queue(echoReply(kTarget, 0, rtt));
    ASSERT_TRUE(layer(EchoLayer::Owner::Ping).startPing("target", 4, 32));
    ASSERT_TRUE(runToEnd());

    EXPECT_EQ(status, replyLine(1) + replyLine(2) + replyLine(3) + replyLine(4) + "\r\n Average Speed: 2.");
    ASSERT_EQ(echo.requests.size(), 4u);
    for (const auto &r : echo.requests) {
        EXPECT_EQ(r.address, kTarget);
        EXPECT_EQ(r.ttl, 255);
        EXPECT_EQ(r.timeoutMs, 2700);
        EXPECT_EQ(r.data, QByteArray(32, ' '));
    }
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
}

TEST_F(EchoLayerTest, PingAverageRoundsHalvesToEven)
{
    const struct {
        std::vector<int> rtts;
        int average;
    } cases[] = {{{1, 2}, 2}, {{2, 3}, 2}, {{3, 4}, 4}, {{1, 1, 2}, 1}, {{10, 0, 0}, 3}};
    auto &ping = layer(EchoLayer::Owner::Ping);
    for (const auto &c : cases) {
        for (int rtt : c.rtts)
            echo.queue(echoReply(kTarget, 0, rtt));
        ASSERT_TRUE(ping.startPing("target", int(c.rtts.size()), 32));
        ASSERT_TRUE(runToEnd());
        EXPECT_TRUE(status.endsWith(QStringLiteral("\r\n Average Speed: %1.").arg(c.average))) << status.toStdString();
    }
}

TEST_F(EchoLayerTest, PingSkipsTheReplyAfterAnErrorStatusEvenAcrossATimeOut)
{
    echo.queue(echoReply(kTarget, 0, 5));
    echo.queue(echoReply(ipv4(10, 0, 0, 1), platform::EchoTtlExpiredTransit, 99)); // empty message
    echo.queue(fakes::FakeEchoService::timedOut());                                  // keeps the mark
    echo.queue(echoReply(kTarget, 0, 7));                                            // discarded
    echo.queue(echoReply(kTarget, 0, 9));
    auto &ping = layer(EchoLayer::Owner::Ping);
    ASSERT_TRUE(ping.startPing("target", 5, 32));
    ASSERT_TRUE(runToEnd());

    EXPECT_EQ(status, replyLine(5) + "\r\n" + " Request Timeout\r\n" + replyLine(9) + "\r\n Average Speed: 5.");
    EXPECT_EQ(ping.state().ReplyCount, 3); // 5, the router's answer and 9
    EXPECT_EQ(ping.state().TotalRtt, 14);  // successes only
}

TEST_F(EchoLayerTest, PingErrorMessageLineAndNoAverageWithoutCountedReplies)
{
    echo.queue(echoReply(kTarget, platform::EchoDestHostUnreachable));
    echo.queue(echoReply(kTarget, 0, 3)); // discarded after the error
    echo.queue(fakes::FakeEchoService::timedOut());
    auto &ping = layer(EchoLayer::Owner::Ping);
    ASSERT_TRUE(ping.startPing("target", 3, 32));
    ASSERT_TRUE(runToEnd());
    // One counted reply with no time: the average is 0.
    EXPECT_EQ(status, "Destination Host Not Reachable\r\n Request Timeout\r\n\r\n Average Speed: 0.");

    ASSERT_TRUE(ping.startPing("target", 2, 32)); // all time-outs: no average line at all
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(status, " Request Timeout\r\n Request Timeout\r\n");
}

TEST_F(EchoLayerTest, PingOfZeroEchoesSendsNothingAndWritesNothing)
{
    ASSERT_TRUE(layer(EchoLayer::Owner::Ping).startPing("target", 0, 32));
    ASSERT_TRUE(runToEnd());
    EXPECT_TRUE(echo.requests.empty());
    EXPECT_EQ(status, "");
}

TEST_F(EchoLayerTest, PingLookupFailures)
{
    auto &ping = layer(EchoLayer::Owner::Ping);
    ASSERT_TRUE(ping.startPing("nowhere", 4, 32));
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(status, "Unable To Resolve Host");

    // The first lookup answers, the layer's own one fails: its number is shown, no echo goes out.
    platform::HostLookup ok;
    ok.addresses = {kTarget};
    platform::HostLookup fail;
    fail.error = platform::LookupTryAgain;
    names.queueName("flaky", ok);
    names.queueName("flaky", fail);
    ASSERT_TRUE(ping.startPing("flaky", 4, 32));
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(status, "Winsock Error 11002");
    EXPECT_TRUE(echo.requests.empty());

    // A later run is not aborted by the mark that failure left.
    echo.respond = [](const platform::EchoRequest &) { return echoReply(kTarget, 0, 1); };
    ASSERT_TRUE(ping.startPing("target", 1, 32));
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(status, replyLine(1) + "\r\n Average Speed: 1.");
}

TEST_F(EchoLayerTest, PingRunDoesNotLoseItsFirstReplyToTheLastRunsErrorMark)
{
    auto &ping = layer(EchoLayer::Owner::Ping);
    echo.queue(echoReply(kTarget, platform::EchoTtlExpiredTransit));
    ASSERT_TRUE(ping.startPing("target", 1, 32));
    ASSERT_TRUE(runToEnd());
    echo.queue(echoReply(kTarget, 0, 6));
    ASSERT_TRUE(ping.startPing("target", 1, 32));
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(status, replyLine(6) + "\r\n Average Speed: 6.");
}

TEST_F(EchoLayerTest, PingCarriesLargeEchoData)
{
    echo.respond = [](const platform::EchoRequest &r) { return echoReply(kTarget, 0, 1, int(r.data.size())); };
    ASSERT_TRUE(layer(EchoLayer::Owner::Ping).startPing("target", 1, EchoLayer::kMaxPacketSize));
    ASSERT_TRUE(runToEnd());
    ASSERT_EQ(echo.requests.size(), 1u);
    EXPECT_EQ(echo.requests[0].data.size(), 65500);
    EXPECT_TRUE(status.startsWith(replyLine(1, 65500))) << status.toStdString();
}

TEST_F(EchoLayerTest, PingWithoutAnIcmpSocketSaysWhyAndEnds)
{
    echo.failSends("No ICMP socket: allow it with net.ipv4.ping_group_range");
    ASSERT_TRUE(layer(EchoLayer::Owner::Ping).startPing("target", 4, 32));
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(status, "No ICMP socket: allow it with net.ipv4.ping_group_range");
    EXPECT_EQ(busy.back(), false);
}

TEST_F(EchoLayerTest, PingWhoseEchoPathFailsAfterTheSendSaysWhyAndEnds)
{
    // The probe helper starts in the background; when it cannot, the first answer says why.
    platform::EchoReply failed;
    failed.status = platform::EchoGeneralFailure;
    failed.failure = QStringLiteral("Cannot send ICMP echo requests: sudo setcap cap_net_raw+ep echoprobe");
    echo.queue(failed);
    ASSERT_TRUE(layer(EchoLayer::Owner::Ping).startPing("target", 4, 32));
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(status, failed.failure);
    EXPECT_EQ(echo.requests.size(), 1u) << "no further echo after the failure";
    EXPECT_EQ(busy.back(), false);
}

TEST_F(EchoLayerTest, SecondStartWhileRunningIsRefusedAndStopDropsLateAnswers)
{
    echo.holdAnswers = true;
    echo.respond = [](const platform::EchoRequest &) { return echoReply(kTarget, 0, 1); };
    auto &ping = layer(EchoLayer::Owner::Ping);
    ASSERT_TRUE(ping.startPing("target", 4, 32));
    ASSERT_TRUE(waitUntil([&] { return echo.heldCount() == 1; }));
    EXPECT_FALSE(ping.startPing("target", 4, 32));
    EXPECT_EQ(names.nameQueries.size(), 2); // the running run's two lookups only

    ping.stop();
    EXPECT_FALSE(ping.running());
    echo.deliverAll();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(echo.requests.size(), 1u);
    EXPECT_EQ(status, "");
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
}

// Hop h of a route to kTarget: routers answer "expired in transit" from 192.168.0.h, the one at
// `silentHop` stays silent, the target answers at `targetHop`.
std::function<platform::EchoReply(const platform::EchoRequest &)> route(int targetHop, int silentHop = 0)
{
    return [=](const platform::EchoRequest &r) {
        if (r.ttl >= targetHop)
            return echoReply(kTarget, 0);
        if (r.ttl == silentHop)
            return fakes::FakeEchoService::timedOut();
        return echoReply(ipv4(192, 168, 0, r.ttl), platform::EchoTtlExpiredTransit);
    };
}

TEST_F(EchoLayerTest, TraceListsEveryHopFromTtlOneAndStepsByOneAfterATimeOut)
{
    echo.respond = route(10, 2);
    ASSERT_TRUE(layer(EchoLayer::Owner::Trace).startTrace("target"));
    ASSERT_TRUE(runToEnd());

    EXPECT_EQ(sentTtls(), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    ASSERT_EQ(hops.size(), 10);
    EXPECT_EQ(hops[0].hop, " # 01");
    EXPECT_EQ(hops[0].ip, "192.168.0.1");
    EXPECT_EQ(hops[1].hop, " # 02");
    EXPECT_EQ(hops[1].ip, "Requested Timed Out");
    EXPECT_EQ(hops[2].hop, " # 03");
    EXPECT_EQ(hops[2].ip, "192.168.0.3");
    EXPECT_EQ(hops[8].hop, " # 09"); // the label follows the hop, time-out or not
    EXPECT_EQ(hops[8].ip, "192.168.0.9");
    EXPECT_EQ(hops[9].hop, " # 10");
    EXPECT_EQ(hops[9].ip, "10.0.0.9");
    for (const auto &r : echo.requests)
        EXPECT_EQ(r.data, QByteArray(32, ' '));
    EXPECT_EQ(destination, "10.0.0.9");
    EXPECT_EQ(progress, "Trace Route has Completed");
}

TEST_F(EchoLayerTest, TraceEndsOnAnErrorStatusWithTheMessageAsHop)
{
    echo.queue(echoReply(ipv4(192, 168, 0, 1), platform::EchoTtlExpiredTransit));
    echo.queue(echoReply(ipv4(192, 168, 0, 2), platform::EchoDestHostUnreachable));
    echo.respond = route(1); // would answer, but must not be asked
    ASSERT_TRUE(layer(EchoLayer::Owner::Trace).startTrace("target"));
    ASSERT_TRUE(runToEnd());

    EXPECT_EQ(sentTtls(), (QList<int>{1, 2}));
    ASSERT_EQ(hops.size(), 2);
    EXPECT_EQ(hops[1].hop, "Destination Host Not Reachable");
    EXPECT_EQ(hops[1].ip, "");
    EXPECT_EQ(progress, "Tracing Route To 10.0.0.9");
}

TEST_F(EchoLayerTest, TraceGivesUpAfterTtl255)
{
    auto &trace = layer(EchoLayer::Owner::Trace);
    ASSERT_TRUE(trace.startTrace("target")); // every probe times out
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(echo.requests.size(), 255u);
    EXPECT_EQ(echo.requests.back().ttl, 255);
    ASSERT_EQ(hops.size(), 255);
    EXPECT_EQ(hops.back().hop, " # 255");
    EXPECT_EQ(progress, "Tracing Route To 10.0.0.9");
}

TEST_F(EchoLayerTest, TraceIsNotCompletedByTheLastRunsReplyAddress)
{
    auto &trace = layer(EchoLayer::Owner::Trace);
    echo.respond = route(1);
    ASSERT_TRUE(trace.startTrace("target"));
    ASSERT_TRUE(runToEnd());
    ASSERT_EQ(hops.size(), 1);

    hops.clear();
    echo.respond = route(2, 1); // first hop silent this time
    ASSERT_TRUE(trace.startTrace("target"));
    ASSERT_TRUE(runToEnd());
    ASSERT_EQ(hops.size(), 2);
    EXPECT_EQ(hops[0].ip, "Requested Timed Out");
    EXPECT_EQ(hops[1].ip, "10.0.0.9");
}

TEST_F(EchoLayerTest, TraceLookupFailureShowsTheNumberAndSendsNothing)
{
    names.failName("gone", platform::LookupHostNotFound);
    auto &trace = layer(EchoLayer::Owner::Trace);
    ASSERT_TRUE(trace.startTrace("gone"));
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(messages, QStringList{"Winsock Error 11001"});
    EXPECT_TRUE(echo.requests.empty());
    EXPECT_FALSE(trace.state().StopTrace); // consumed: the next trace runs
    EXPECT_FALSE(trace.startTrace("  "));   // nothing to trace
}

TEST_F(EchoLayerTest, TraceStoppedMidwaySendsNoMoreProbes)
{
    echo.holdAnswers = true;
    echo.respond = route(5);
    auto &trace = layer(EchoLayer::Owner::Trace);
    ASSERT_TRUE(trace.startTrace("target"));
    ASSERT_TRUE(waitUntil([&] { return echo.heldCount() == 1; }));
    EXPECT_FALSE(trace.startTrace("target"));
    trace.stop();
    echo.deliverAll();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(echo.requests.size(), 1u);
    EXPECT_TRUE(hops.isEmpty());
}

} // namespace
