#include "platform/linux/icmp/IcmpCodec.h"
#include "platform/linux/icmp/LinuxEchoService.h"
#include "tests/support/Ipv4.h"

#include "tests/platform/linux/Netns.h"
#include "tests/support/EventLoop.h"

#include <gtest/gtest.h>

#include <QThread>

#include <arpa/inet.h>
#include <linux/capability.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using platform::EchoReply;
using platform::EchoRequest;
using platform::LinuxEchoService;
using Kind = platform::LinuxEchoService::SocketKind;
using testing_support::waitUntil;

namespace {

using testing_support::addr;
using testing_support::ip;

EchoRequest request(const char *to, int ttl = 64, int dataSize = 32, int timeoutMs = 2000)
{
    return EchoRequest{testing_support::addr(to), ttl, QByteArray(dataSize, ' '), timeoutMs};
}

// Sends every request at once and waits for all answers. Also checks each is answered once.
std::vector<EchoReply> sendAll(platform::EchoService &service, const std::vector<EchoRequest> &requests)
{
    QObject context;
    std::vector<EchoReply> replies(requests.size());
    std::vector<int> calls(requests.size(), 0);
    size_t answered = 0;
    int longest = 0;
    for (size_t i = 0; i < requests.size(); ++i) {
        longest = std::max(longest, requests[i].timeoutMs);
        const platform::Status sent = service.send(requests[i], &context, [&, i](const EchoReply &r) {
            replies[i] = r;
            if (calls[i]++ == 0)
                ++answered;
        });
        EXPECT_TRUE(sent.ok()) << sent.error().message.toStdString();
    }
    EXPECT_TRUE(waitUntil([&] { return answered == requests.size(); }, longest + 3000));
    // Late duplicates would show up here.
    waitUntil([] { return false; }, 50);
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(calls[i], 1) << "request " << i << " answered " << calls[i] << " times";
    return replies;
}

std::string kindName(const testing::TestParamInfo<Kind> &info)
{
    switch (info.param) {
    case Kind::Datagram: return "Datagram";
    case Kind::Raw: return "Raw";
    case Kind::Helper: return "Helper";   // the probe helper beside the test, over its pipes
    default: return "Automatic";
    }
}

// Each socket kind, opened in a namespace of the test's own with only a loopback.
class EchoOnLoopback : public testing::TestWithParam<Kind> {
protected:
    void SetUp() override
    {
        SKIP_UNLESS_ROOT();
        m_ns = std::make_unique<netns::Loopback>();
        ASSERT_TRUE(m_ns->ok());
    }
    std::unique_ptr<LinuxEchoService> service()
    {
        auto s = std::make_unique<LinuxEchoService>(GetParam());
        netns::Enter in(m_ns->name());
        EXPECT_TRUE(in.ok());
        const platform::Status opened = s->open();
        EXPECT_TRUE(opened.ok()) << opened.error().message.toStdString();
        EXPECT_EQ(s->openKind(), GetParam());
        return s;
    }

    std::unique_ptr<netns::Loopback> m_ns;
};

} // namespace

TEST(LinuxEchoService, EchoToLoopbackOfThisMachine)
{
    // Whatever kind of socket this user may open; a plain echo to 127.0.0.1 only.
    LinuxEchoService service;
    if (const platform::Status opened = service.open(); !opened)
        GTEST_SKIP() << "no ICMP socket for this user: " << opened.error().message.toStdString();
    const auto replies = sendAll(service, {request("127.0.0.1")});
    EXPECT_EQ(replies[0].status, platform::EchoSuccess);
    EXPECT_EQ(replies[0].address, ip("127.0.0.1"));
    EXPECT_EQ(replies[0].dataSize, 32);
}

TEST_P(EchoOnLoopback, ReplyCarriesAddressDataSizeTtlAndTime)
{
    auto s = service();
    const auto replies = sendAll(*s, {request("127.0.0.1", 255, 32), request("127.0.0.1", 255, 0)});
    for (const EchoReply &r : replies) {
        EXPECT_EQ(r.status, platform::EchoSuccess);
        EXPECT_EQ(r.address, ip("127.0.0.1"));
        EXPECT_EQ(r.ttl, 64) << "the kernel answers with its default time-to-live";
        EXPECT_GE(r.roundTripMs, 0);
        EXPECT_LT(r.roundTripMs, 2000);
    }
    EXPECT_EQ(replies[0].dataSize, 32);
    EXPECT_EQ(replies[1].dataSize, 0);
}

TEST_P(EchoOnLoopback, LargestDataGetsItsReply)
{
    auto s = service();
    const auto replies = sendAll(*s, {request("127.0.0.1", 64, 60000), request("127.0.0.1", 64, 65500)});
    EXPECT_EQ(replies[0].status, platform::EchoSuccess);
    EXPECT_EQ(replies[0].dataSize, 60000);
    EXPECT_EQ(replies[1].status, platform::EchoSuccess);
    EXPECT_EQ(replies[1].dataSize, 65500);
}

TEST_P(EchoOnLoopback, TwoServicesPingingAtOnceKeepTheirOwnReplies)
{
    auto a = service();
    auto b = service();
    QObject context;
    std::vector<EchoReply> got[2];
    const std::uint32_t target[2] = {ip("127.0.0.1"), ip("127.0.0.2")};
    constexpr int Rounds = 16;   // at once, within the probe helper's burst
    for (int i = 0; i < Rounds; ++i) {
        for (int which : {0, 1}) {
            auto &s = which == 0 ? *a : *b;
            ASSERT_TRUE(s.send({target[which], 64, QByteArray(56, 'a' + which), 2000}, &context,
                               [&got, which](const EchoReply &r) { got[which].push_back(r); })
                            .ok());
        }
    }
    ASSERT_TRUE(waitUntil([&] { return got[0].size() + got[1].size() >= 2 * Rounds; }));
    waitUntil([] { return false; }, 50);
    for (int which : {0, 1}) {
        ASSERT_EQ(got[which].size(), size_t(Rounds)) << "service " << which;
        for (const EchoReply &r : got[which]) {
            EXPECT_EQ(r.status, platform::EchoSuccess);
            EXPECT_EQ(r.address, target[which]) << "service " << which << " got the other's reply";
        }
    }
}

TEST_P(EchoOnLoopback, RequestsOutsideTheLimitsAreAnsweredAsBadRequests)
{
    auto s = service();
    const auto replies = sendAll(*s, {request("127.0.0.1", 64, 65501), request("127.0.0.1", 0),
                                      request("127.0.0.1", 256)});
    for (const EchoReply &r : replies)
        EXPECT_EQ(r.status, platform::EchoBadRequest);
}

TEST_P(EchoOnLoopback, AddressWithoutRouteIsNetUnreachable)
{
    auto s = service();
    // The namespace has no route but its loopback: the send itself fails.
    const auto replies = sendAll(*s, {request("198.18.0.1")});
    EXPECT_EQ(replies[0].status, platform::EchoDestNetUnreachable);
}

TEST_P(EchoOnLoopback, NoCallbackOnceTheContextIsGone)
{
    auto s = service();
    auto context = std::make_unique<QObject>();
    bool called = false;
    ASSERT_TRUE(s->send(request("127.0.0.1"), context.get(), [&](const EchoReply &) { called = true; }).ok());
    context.reset();
    // A second request on the same service shows when the first one's answer has been handled.
    const auto replies = sendAll(*s, {request("127.0.0.1")});
    EXPECT_EQ(replies[0].status, platform::EchoSuccess);
    EXPECT_FALSE(called);
}

TEST_P(EchoOnLoopback, Ipv6EchoesGoOutAsIcmpv6BesideIpv4Ones)
{
    auto s = service();
    // Both families in flight at once on one service: each answer finds its own request.
    const auto replies = sendAll(*s, {request("::1", 255, 32), request("127.0.0.1", 255, 32),
                                      request("::1", 64, 60000), request("2001:db8::1")});
    for (const int i : {0, 2}) {
        EXPECT_EQ(replies[i].status, platform::EchoSuccess) << i;
        EXPECT_EQ(replies[i].address, addr("::1")) << i;
        EXPECT_EQ(replies[i].ttl, 64) << "the reply's hop limit, the kernel's default";
    }
    EXPECT_EQ(replies[0].dataSize, 32);
    EXPECT_EQ(replies[2].dataSize, 60000);
    EXPECT_EQ(replies[1].status, platform::EchoSuccess);
    EXPECT_EQ(replies[1].address, ip("127.0.0.1"));
    EXPECT_EQ(replies[3].status, platform::EchoDestNetUnreachable) << "no IPv6 route but the loopback's";
}

TEST_P(EchoOnLoopback, Ipv6SwitchedOffIsUnreachableAtOnce)
{
    ASSERT_TRUE(netns::run("ip netns exec " + m_ns->name() + " sysctl -qw net.ipv6.conf.all.disable_ipv6=1 "
                           "net.ipv6.conf.lo.disable_ipv6=1"));
    auto s = service();
    const auto replies = sendAll(*s, {request("::1", 64, 32, 2000), request("127.0.0.1")});
    EXPECT_EQ(replies[0].status, platform::EchoDestNetUnreachable);
    EXPECT_LT(replies[0].roundTripMs, 100) << "answered without waiting for the time-out";
    EXPECT_EQ(replies[1].status, platform::EchoSuccess) << "IPv4 goes on working";
}

TEST_P(EchoOnLoopback, RoundTripRunsToTheKernelsReceiveTimeNotToABusyThread)
{
    auto s = service();
    // The kernel turns receive stamping on a moment after the first socket asks for it (until
    // then it stamps at the read): let it, as a window's first echo leaves after the lookup.
    waitUntil([] { return false; }, 100);
    QObject context;
    std::optional<EchoReply> reply;
    ASSERT_TRUE(s->send(request("127.0.0.1"), &context, [&](const EchoReply &r) { reply = r; }).ok());
    // The thread is busy while the reply waits in the socket, as a window drawing for a while.
    QThread::msleep(600);
    ASSERT_TRUE(waitUntil([&] { return reply.has_value(); }));
    EXPECT_EQ(reply->status, platform::EchoSuccess);
    EXPECT_LT(reply->roundTripMs, 300) << "a loopback reply took as long as the thread was busy";
}

namespace {

// Another program with a raw ICMP socket on 127.0.0.3. For the first echo request it sees, it
// sends, in this order: an echo reply with the request's identifier and sequence from its own
// address, a time-exceeded error quoting the request as if sent to 127.0.0.9, and a
// time-exceeded error quoting the request as it was. Only the last one answers the request.
void forgeAnswers(const std::string &ns, std::promise<bool> &ready, std::atomic<bool> &forged)
{
    netns::Enter in(ns);
    // One socket sees every ICMP message; the other, bound, sends from 127.0.0.3 (a bound raw
    // socket would only see messages to its address).
    const int fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    const int out = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    sockaddr_in self{};
    self.sin_family = AF_INET;
    self.sin_addr.s_addr = htonl(testing_support::ip("127.0.0.3"));
    const bool bound = in.ok() && fd >= 0 && out >= 0
                       && ::bind(out, reinterpret_cast<sockaddr *>(&self), sizeof self) == 0;
    ready.set_value(bound);
    char packet[2048];
    pollfd p{fd, POLLIN, 0};
    while (bound && ::poll(&p, 1, 3000) == 1) {
        const ssize_t n = ::recv(fd, packet, sizeof packet, 0);
        const int ihl = n > 20 ? (packet[0] & 0x0f) * 4 : 0;
        if (ihl == 0 || n < ihl + platform::icmp::HeaderSize || packet[ihl] != 8)
            continue;   // not an echo request
        const QByteArray request(packet, int(n));
        auto withChecksum = [](QByteArray icmp) {
            icmp[2] = icmp[3] = 0;
            const std::uint16_t sum = platform::icmp::checksum(icmp);
            icmp[2] = char(sum >> 8);
            icmp[3] = char(sum & 0xff);
            return icmp;
        };
        QByteArray reply = request.mid(ihl);
        reply[0] = 0;
        auto timeExceeded = [&](const char *quotedDestination) {
            QByteArray quoted = request.left(ihl + platform::icmp::HeaderSize);
            const std::uint32_t to = testing_support::ip(quotedDestination);
            for (int i = 0; i < 4; ++i)
                quoted[16 + i] = char(to >> (24 - 8 * i));
            return withChecksum(QByteArray::fromHex("0b00000000000000") + quoted);
        };
        sockaddr_in to{};
        to.sin_family = AF_INET;
        std::memcpy(&to.sin_addr, packet + 12, 4);   // back to the request's source
        for (const QByteArray &m : {withChecksum(reply), timeExceeded("127.0.0.9"), timeExceeded("127.0.0.1")})
            ::sendto(out, m.constData(), size_t(m.size()), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
        forged = true;
        break;
    }
    for (const int s : {fd, out}) {
        if (s >= 0)
            ::close(s);
    }
}

} // namespace

TEST_P(EchoOnLoopback, AnswersThatNameAnotherDestinationAreNotOurs)
{
    // Nothing in the namespace answers echoes: only the forger does.
    ASSERT_TRUE(netns::run("ip netns exec " + m_ns->name() + " sysctl -qw net.ipv4.icmp_echo_ignore_all=1"));
    auto s = service();
    std::promise<bool> ready;
    std::future<bool> readyFuture = ready.get_future();
    std::atomic<bool> forged = false;
    std::thread forger(forgeAnswers, m_ns->name(), std::ref(ready), std::ref(forged));
    const bool listening = readyFuture.get();
    std::vector<EchoReply> replies;
    if (listening)
        replies = sendAll(*s, {request("127.0.0.1", 64, 32, 1500)});
    forger.join();
    ASSERT_TRUE(listening) << "the forger could not open its raw socket";
    ASSERT_TRUE(forged) << "the forger never saw the request";
    EXPECT_EQ(replies[0].status, platform::EchoTtlExpiredTransit)
        << "status " << replies[0].status << ": a forged reply or a mis-quoted error was taken";
    EXPECT_EQ(replies[0].address, testing_support::ip("127.0.0.3"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, EchoOnLoopback, testing::Values(Kind::Datagram, Kind::Raw, Kind::Helper), kindName);

TEST(LinuxEchoServiceOpen, MessageSaysWhatFailedAndNamesTheFixForTheHelper)
{
    struct Case {
        platform::Error helper;
        const char *fix;
    };
    const Case cases[] = {
        {{ENOENT, "the probe helper /opt/t/echoprobe is missing"}, "sudo make install"},
        {{EPERM, "the probe helper /opt/t/echoprobe could not open its raw socket (Operation not permitted)"},
         "sudo setcap cap_net_raw+ep /opt/t/echoprobe"},
    };
    for (const Case &c : cases) {
        const platform::Error e = LinuxEchoService::openFailure(EACCES, EPERM, "/opt/t/echoprobe", c.helper);
        EXPECT_EQ(e.code, platform::EchoGeneralFailure);
        EXPECT_TRUE(e.message.contains(c.helper.message)) << e.message.toStdString();
        EXPECT_TRUE(e.message.contains(c.fix)) << e.message.toStdString();
        EXPECT_TRUE(e.message.contains("net.ipv4.ping_group_range")) << e.message.toStdString();
        EXPECT_TRUE(e.message.contains(QString::fromLocal8Bit(strerror(EACCES)))) << e.message.toStdString();
        EXPECT_TRUE(e.message.contains(QString::fromLocal8Bit(strerror(EPERM)))) << e.message.toStdString();
    }
}

TEST(LinuxEchoServiceOpen, RefusedBothKindsGivesTheMessageNotACrash)
{
    SKIP_UNLESS_ROOT();
    netns::Loopback ns("1 0");   // no group may open datagram ICMP sockets here
    ASSERT_TRUE(ns.ok());
    platform::Status opened = platform::ok();
    bool sendRefused = false;
    // Capabilities and namespaces are per thread at this level: drop CAP_NET_RAW on a thread of
    // its own so the rest of the process keeps it.
    std::thread([&] {
        netns::Enter in(ns.name());
        ASSERT_TRUE(in.ok());
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        ASSERT_EQ(syscall(SYS_capget, &header, data), 0);
        data[CAP_NET_RAW / 32].effective &= ~(1U << (CAP_NET_RAW % 32));
        ASSERT_EQ(syscall(SYS_capset, &header, data), 0);
        LinuxEchoService service(Kind::Automatic, nullptr, QStringLiteral("/nonexistent/echoprobe"));
        opened = service.open();
        QObject context;
        sendRefused = !service.send(request("127.0.0.1"), &context, [](const EchoReply &) {}).ok();
    }).join();
    ASSERT_FALSE(opened.ok());
    EXPECT_TRUE(sendRefused);
    EXPECT_TRUE(opened.error().message.contains("net.ipv4.ping_group_range"));
    EXPECT_TRUE(opened.error().message.contains("/nonexistent/echoprobe is missing"));
}

// The routed topology: client, r1, r2 (silent for time-exceeded), r3, target. A fresh one per
// test: a router allows each source only a burst of five unreachable errors, then one a second.
class EchoThroughRouters : public testing::TestWithParam<Kind> {
protected:
    void SetUp() override
    {
        SKIP_UNLESS_ROOT();
        m_topology = std::make_unique<netns::Topology>("2");
        ASSERT_TRUE(m_topology->ok()) << "scripts/netns-topology.sh up failed";
    }
    std::unique_ptr<LinuxEchoService> service()
    {
        auto s = std::make_unique<LinuxEchoService>(GetParam());
        netns::Enter in(m_topology->client());
        EXPECT_TRUE(in.ok());
        const platform::Status opened = s->open();
        EXPECT_TRUE(opened.ok()) << opened.error().message.toStdString();
        return s;
    }

private:
    std::unique_ptr<netns::Topology> m_topology;
};

TEST_P(EchoThroughRouters, RisingTtlIsAnsweredByEachRouterInOrder)
{
    auto s = service();
    // All four probes in flight at once: each answer must still find its own probe.
    const auto replies = sendAll(*s, {request("198.18.3.2", 1, 32, 500), request("198.18.3.2", 2, 32, 500),
                                      request("198.18.3.2", 3, 32, 500), request("198.18.3.2", 4, 32, 500)});
    struct Expected { int status; const char *from; };
    const Expected expected[] = {{platform::EchoTtlExpiredTransit, "198.18.0.2"},
                                 {platform::EchoTimedOut, "0.0.0.0"},   // r2 stays silent
                                 {platform::EchoTtlExpiredTransit, "198.18.2.2"},
                                 {platform::EchoSuccess, "198.18.3.2"}};
    for (size_t i = 0; i < replies.size(); ++i) {
        EXPECT_EQ(replies[i].status, expected[i].status) << "ttl " << i + 1;
        EXPECT_EQ(replies[i].address, ip(expected[i].from)) << "ttl " << i + 1;
    }
    EXPECT_EQ(replies[3].ttl, 64 - 3) << "the reply crossed three routers";
    EXPECT_EQ(replies[3].dataSize, 32);
}

TEST_P(EchoThroughRouters, DestinationsBeyondTheLastRouter)
{
    auto s = service();
    const auto replies = sendAll(*s, {request("198.18.9.1", 64, 32, 500), request("198.18.10.1", 64, 32, 500),
                                      request("198.18.11.1", 64, 32, 300)});
    EXPECT_EQ(replies[0].status, platform::EchoDestHostUnreachable);
    EXPECT_EQ(replies[0].address, ip("198.18.2.2"));
    EXPECT_EQ(replies[1].status, platform::EchoDestNetUnreachable);
    EXPECT_EQ(replies[1].address, ip("198.18.2.2"));
    EXPECT_EQ(replies[2].status, platform::EchoTimedOut) << "a blackhole never answers";
    EXPECT_GE(replies[2].roundTripMs, 300);
}

TEST_P(EchoThroughRouters, LargeDataCrossesRoutersInFragments)
{
    auto s = service();
    const auto replies = sendAll(*s, {request("198.18.3.2", 64, 60000)});
    EXPECT_EQ(replies[0].status, platform::EchoSuccess);
    EXPECT_EQ(replies[0].dataSize, 60000);
}

TEST_P(EchoThroughRouters, RouterErrorsReachOnlyTheServiceThatProbed)
{
    auto tracer = service();
    auto pinger = service();
    QObject context;
    std::vector<EchoReply> traced, pinged;
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(tracer->send(request("198.18.3.2", 1, 32, 1000), &context,
                                 [&](const EchoReply &r) { traced.push_back(r); }).ok());
        ASSERT_TRUE(pinger->send(request("198.18.3.2", 64, 32, 1000), &context,
                                 [&](const EchoReply &r) { pinged.push_back(r); }).ok());
    }
    ASSERT_TRUE(waitUntil([&] { return traced.size() + pinged.size() >= 20; }));
    waitUntil([] { return false; }, 50);
    ASSERT_EQ(traced.size(), 10u);
    ASSERT_EQ(pinged.size(), 10u);
    for (const EchoReply &r : traced)
        EXPECT_EQ(r.status, platform::EchoTtlExpiredTransit);
    for (const EchoReply &r : pinged)
        EXPECT_EQ(r.status, platform::EchoSuccess);
}

TEST_P(EchoThroughRouters, Ipv6RisingHopLimitAndDestinationsBeyondTheLastRouter)
{
    auto s = service();
    const auto replies = sendAll(*s, {request("2001:db8:0:3::2", 1, 32, 500), request("2001:db8:0:3::2", 2, 32, 500),
                                      request("2001:db8:0:3::2", 3, 32, 500), request("2001:db8:0:3::2", 4, 32, 500),
                                      request("2001:db8:9::1", 64, 32, 500), request("2001:db8:a::1", 64, 32, 500),
                                      request("2001:db8:b::1", 64, 32, 300), request("2001:db8:0:3::2", 64, 60000)});
    struct Expected { int status; const char *from; };
    const Expected expected[] = {{platform::EchoTtlExpiredTransit, "2001:db8::2"},
                                 {platform::EchoTimedOut, "0.0.0.0"},   // r2 stays silent
                                 {platform::EchoTtlExpiredTransit, "2001:db8:0:2::2"},
                                 {platform::EchoSuccess, "2001:db8:0:3::2"},
                                 // ICMPv6 has one "no route" code for a reject route and none at all
                                 {platform::EchoDestNetUnreachable, "2001:db8:0:2::2"},
                                 {platform::EchoDestNetUnreachable, "2001:db8:0:2::2"},
                                 {platform::EchoTimedOut, "0.0.0.0"},   // a blackhole never answers
                                 {platform::EchoSuccess, "2001:db8:0:3::2"}};
    for (size_t i = 0; i < replies.size(); ++i) {
        EXPECT_EQ(replies[i].status, expected[i].status) << "request " << i;
        EXPECT_EQ(replies[i].address, addr(expected[i].from)) << "request " << i;
    }
    EXPECT_EQ(replies[3].ttl, 64 - 3) << "the reply crossed three routers";
    EXPECT_EQ(replies[7].dataSize, 60000) << "large data crosses the routers in fragments";
}

INSTANTIATE_TEST_SUITE_P(Kinds, EchoThroughRouters, testing::Values(Kind::Datagram, Kind::Raw, Kind::Helper),
                         kindName);
