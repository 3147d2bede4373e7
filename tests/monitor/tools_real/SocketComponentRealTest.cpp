// The socket component on the real socket layer, on the loopback of a namespace of its own.
#include "monitor/tools/SocketComponent.h"

#include "platform/linux/sockets/LinuxSocketService.h"
#include "tests/fakes/FakeNameService.h"
#include "tests/monitor/tools_real/PlainSocket.h"
#include "tests/platform/linux/Netns.h"
#include "tests/support/EventLoop.h"
#include "tests/support/Ipv4.h"

#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

using testing_support::waitUntil;

namespace {

// Every socket of the test, the component's included, is opened in the test's namespace.
class SocketComponentReal : public netns::InLoopbackTest {
protected:
    void SetUp() override
    {
        InLoopbackTest::SetUp();
        if (!inside())
            return;
        sockets = std::make_unique<platform::LinuxSocketService>();
        socket = std::make_unique<tools::SocketComponent>(*sockets, names);
    }
    void TearDown() override
    {
        socket.reset();
        sockets.reset();
        InLoopbackTest::TearDown();
    }

    // In the test's namespace: `nft ...`.
    bool nft(const std::string &rules)
    {
        return netns::run("ip netns exec " + m_namespace->name() + " nft '" + rules + "'");
    }

    fakes::FakeNameService names;
    std::unique_ptr<platform::LinuxSocketService> sockets;
    std::unique_ptr<tools::SocketComponent> socket;
};

} // namespace

TEST_F(SocketComponentReal, ConnectsAcceptsAndCarriesDataBothWays)
{
    // Element 1 listens, element 2 connects to it, element 3 takes the connection.
    ASSERT_TRUE(socket->Load(1) && socket->Load(2) && socket->Load(3));
    socket->setLocalPort(1, 0);
    ASSERT_TRUE(socket->Listen(1).ok());
    const int port = socket->LocalPort(1);
    ASSERT_GT(port, 0) << "the system's choice of port is readable";

    QSignalSpy requests(socket.get(), &tools::SocketComponent::connectionRequest);
    QSignalSpy connects(socket.get(), &tools::SocketComponent::connected);
    QSignalSpy data(socket.get(), &tools::SocketComponent::dataArrival);
    QSignalSpy closes(socket.get(), &tools::SocketComponent::peerClosed);
    QObject::connect(socket.get(), &tools::SocketComponent::connectionRequest, socket.get(),
            [this](int index, int id) { EXPECT_TRUE(socket->Accept(3, id).ok()) << index; });

    ASSERT_TRUE(socket->Connect(2, QStringLiteral("127.0.0.1"), port).ok());
    EXPECT_TRUE(connects.isEmpty()) << "the outcome comes later, never inside Connect";
    ASSERT_TRUE(waitUntil([&] { return connects.size() == 1 && requests.size() == 1; }));
    EXPECT_EQ(connects[0][0].toInt(), 2);
    EXPECT_EQ(requests[0][0].toInt(), 1);
    EXPECT_EQ(socket->state(3), tools::SocketComponent::State::Connected);
    EXPECT_EQ(socket->state(1), tools::SocketComponent::State::Listening) << "listening goes on";
    EXPECT_EQ(socket->RemotePort(2), port);
    EXPECT_EQ(socket->RemotePort(3), socket->LocalPort(2));

    ASSERT_TRUE(socket->SendData(2, QStringLiteral("example.tr\r\n")).ok());
    ASSERT_TRUE(waitUntil([&] { return socket->BytesReceived(3) == 12; }));
    EXPECT_EQ(data.last()[0].toInt(), 3);
    EXPECT_EQ(socket->GetData(3), "example.tr\r\n");
    EXPECT_EQ(socket->BytesReceived(3), 0) << "GetData removes what it returns";

    // A large answer arrives in pieces and adds up.
    const QByteArray answer(300000, 'x');
    ASSERT_TRUE(socket->SendData(3, answer).ok());
    QByteArray got;
    ASSERT_TRUE(waitUntil([&] {
        got += socket->GetData(2);
        return got.size() >= answer.size();
    }));
    EXPECT_EQ(got, answer);

    socket->Close(3);
    ASSERT_TRUE(waitUntil([&] { return closes.size() == 1; }));
    EXPECT_EQ(closes[0][0].toInt(), 2);
    socket->Close(2);
    socket->Close(2); // harmless when closed
    EXPECT_EQ(socket->state(2), tools::SocketComponent::State::Closed);
}

TEST_F(SocketComponentReal, ConnectFailuresCarryTheirNumbers)
{
    // Port 9 drops every SYN: only the time-out can end the attempt.
    ASSERT_TRUE(nft("add table ip t; add chain ip t in { type filter hook input priority 0; }; "
                    "add rule ip t in tcp dport 9 drop"));
    struct Case {
        const char *host;
        int port;
        int number;
    } cases[] = {
        {"127.0.0.1", 7, platform::SocketRefused},
        {"127.0.0.1", 9, platform::SocketTimedOut},
        {"10.1.2.3", 80, platform::SocketNetworkUnreachable}, // no route in a bare namespace
        {"::1", 7, platform::SocketRefused},
        {"2001:db8::1", 80, platform::SocketNetworkUnreachable},
    };
    QSignalSpy errors(socket.get(), &tools::SocketComponent::error);
    QSignalSpy connects(socket.get(), &tools::SocketComponent::connected);
    int index = 1;
    for (const Case &c : cases) {
        ASSERT_TRUE(socket->Load(index));
        socket->setTimeout(index, 300);
        ASSERT_TRUE(socket->Connect(index, QString::fromLatin1(c.host), c.port).ok());
        ++index;
    }
    // A refusal known before connect returns is still an event of the loop, never of the call.
    EXPECT_TRUE(errors.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return errors.size() == qsizetype(std::size(cases)); }));
    EXPECT_TRUE(connects.isEmpty());
    for (const QList<QVariant> &e : errors) {
        const Case &c = cases[e[0].toInt() - 1];
        EXPECT_EQ(e[1].toInt(), c.number) << c.host << ":" << c.port;
        EXPECT_FALSE(e[2].toString().isEmpty());
        EXPECT_EQ(socket->state(e[0].toInt()), tools::SocketComponent::State::Closed);
    }
    EXPECT_EQ(sockets->openSockets(), 0u);
}

// Attempts that time out together are failed a slice at a time, so that the window keeps
// answering: each still reports its time-out, once.
TEST_F(SocketComponentReal, ManyAttemptsTimingOutTogetherEachReportOnce)
{
    ASSERT_TRUE(nft("add table ip t; add chain ip t in { type filter hook input priority 0; }; "
                    "add rule ip t in tcp dport 9 drop"));
    constexpr int kAttempts = 40;
    QSignalSpy errors(socket.get(), &tools::SocketComponent::error);
    for (int index = 1; index <= kAttempts; ++index) {
        ASSERT_TRUE(socket->Load(index));
        socket->setTimeout(index, 200);
        ASSERT_TRUE(socket->Connect(index, QStringLiteral("127.0.0.1"), 9).ok());
    }
    ASSERT_TRUE(waitUntil([&] { return errors.size() >= kAttempts; }));
    QTest::qWait(300);
    ASSERT_EQ(errors.size(), kAttempts) << "none twice";
    QSet<int> reported;
    for (const QList<QVariant> &e : errors) {
        reported.insert(e[0].toInt());
        EXPECT_EQ(e[1].toInt(), platform::SocketTimedOut);
    }
    EXPECT_EQ(reported.size(), kAttempts) << "none lost";
    EXPECT_EQ(sockets->openSockets(), 0u);
}

TEST_F(SocketComponentReal, ConnectsOverIpv6AndOneListenerTakesBothFamilies)
{
    names.addHost("six.test", {testing_support::addr("::1")});
    for (int i = 1; i <= 5; ++i)
        ASSERT_TRUE(socket->Load(i));
    socket->setLocalPort(1, 0);
    ASSERT_TRUE(socket->Listen(1).ok());
    const int port = socket->LocalPort(1);
    QSignalSpy connects(socket.get(), &tools::SocketComponent::connected);
    int taker = 3;
    QObject::connect(socket.get(), &tools::SocketComponent::connectionRequest, socket.get(),
                     [&](int, int id) { EXPECT_TRUE(socket->Accept(taker, id).ok()); });

    ASSERT_TRUE(socket->Connect(2, QStringLiteral("six.test"), port).ok());
    ASSERT_TRUE(waitUntil([&] { return connects.size() == 1 && socket->state(3) == tools::SocketComponent::State::Connected; }));
    EXPECT_EQ(socket->RemoteHostIP(2), "::1");
    EXPECT_EQ(socket->RemoteHostIP(3), "::1");
    ASSERT_TRUE(socket->SendData(2, QStringLiteral("six\r\n")).ok());
    ASSERT_TRUE(waitUntil([&] { return socket->BytesReceived(3) == 5; }));

    taker = 5;
    ASSERT_TRUE(socket->Connect(4, QStringLiteral("127.0.0.1"), port).ok());
    ASSERT_TRUE(waitUntil([&] { return connects.size() == 2 && socket->state(5) == tools::SocketComponent::State::Connected; }));
    EXPECT_EQ(socket->RemoteHostIP(5), "127.0.0.1") << "an IPv4 peer of the dual-stack listener reads as IPv4";
    EXPECT_EQ(socket->RemotePort(5), socket->LocalPort(4));
}

TEST_F(SocketComponentReal, Ipv6SwitchedOffIsUnreachableNotALocalShortage)
{
    ASSERT_TRUE(netns::run("ip netns exec " + m_namespace->name() + " sysctl -qw net.ipv6.conf.all.disable_ipv6=1 "
                           "net.ipv6.conf.lo.disable_ipv6=1"));
    QSignalSpy errors(socket.get(), &tools::SocketComponent::error);
    ASSERT_TRUE(socket->Connect(0, QStringLiteral("::1"), 80).ok());
    ASSERT_TRUE(waitUntil([&] { return errors.size() == 1; }, 2000));
    EXPECT_EQ(errors[0][1].toInt(), platform::SocketNetworkUnreachable)
        << "a scanner would take 10049 for a shortage of ports and try again for ever";

    // The listener then takes IPv4 alone, on the same dual-stack socket.
    socket->setLocalPort(0, 0);
    ASSERT_TRUE(socket->Listen(0).ok());
    Plain client;
    EXPECT_TRUE(client.connectTo(std::uint16_t(socket->LocalPort(0))));
}

TEST_F(SocketComponentReal, AnElementRefusedManyTimesStillConnectsAndHoldsOneHandle)
{
    // The socket of a refused attempt is used again for the next one: each refusal must still be
    // reported as one, a port that listens must still be reached, and no handle may pile up.
    const auto handles = [] {
        int n = 0;
        for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd"))
            n += entry.is_symlink();
        return n;
    };
    Plain server(SOCK_STREAM);
    ASSERT_TRUE(server.listenOn(0));
    const int before = handles();
    QSignalSpy errors(socket.get(), &tools::SocketComponent::error);
    QSignalSpy connects(socket.get(), &tools::SocketComponent::connected);
    ASSERT_TRUE(socket->Load(1));
    constexpr int kRefusals = 40;
    for (int i = 0; i < kRefusals; ++i) {
        const int port = 7 + i;
        ASSERT_TRUE(socket->Connect(1, QStringLiteral("127.0.0.1"), port).ok());
        ASSERT_TRUE(waitUntil([&] { return errors.size() == i + 1; })) << port;
        EXPECT_EQ(errors.last()[1].toInt(), platform::SocketRefused) << port;
        EXPECT_LE(handles(), before + 1) << "after port " << port;
    }
    // A refused IPv6 attempt in between: the kept socket is of the other family.
    ASSERT_TRUE(socket->Connect(1, QStringLiteral("::1"), 7).ok());
    ASSERT_TRUE(waitUntil([&] { return errors.size() == kRefusals + 1; }));
    EXPECT_EQ(errors.last()[1].toInt(), platform::SocketRefused);
    EXPECT_LE(handles(), before + 1) << "after the IPv6 refusal";
    ASSERT_TRUE(socket->Connect(1, QStringLiteral("127.0.0.1"), server.localPort()).ok());
    ASSERT_TRUE(waitUntil([&] { return connects.size() == 1; }));
    EXPECT_EQ(errors.size(), kRefusals + 1);
    const int client = ::accept(server.fd, nullptr, nullptr);
    ASSERT_GE(client, 0) << "the connection is real";
    ASSERT_TRUE(socket->SendData(1, QStringLiteral("ping")).ok());
    char got[4] = {};
    EXPECT_EQ(::recv(client, got, sizeof got, MSG_WAITALL), 4);
    EXPECT_EQ(QByteArray(got, 4), "ping");
    ::close(client);

    ASSERT_TRUE(socket->Connect(1, QStringLiteral("127.0.0.1"), 7).ok());
    ASSERT_TRUE(waitUntil([&] { return errors.size() == kRefusals + 2; }));
    socket->Unload(1);
    EXPECT_EQ(handles(), before) << "an unloaded element keeps no handle";
}

TEST_F(SocketComponentReal, AConnectThatMeetsItselfIsRefused)
{
    // From a port to the same port of the same host, where nothing listens, the kernel joins
    // the socket to itself (simultaneous open). Nothing listens there: refused.
    Plain probe(SOCK_STREAM);
    const sockaddr_in any = Plain::at(0);
    ASSERT_EQ(::bind(probe.fd, reinterpret_cast<const sockaddr *>(&any), sizeof any), 0);
    const int port = probe.localPort();
    ::close(probe.fd);
    probe.fd = -1;

    QSignalSpy errors(socket.get(), &tools::SocketComponent::error);
    QSignalSpy connects(socket.get(), &tools::SocketComponent::connected);
    socket->setLocalPort(0, port);
    ASSERT_TRUE(socket->Connect(0, QStringLiteral("127.0.0.1"), port).ok());
    ASSERT_TRUE(waitUntil([&] { return errors.size() + connects.size() == 1; }));
    EXPECT_TRUE(connects.isEmpty());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0][1].toInt(), platform::SocketRefused);
}

TEST_F(SocketComponentReal, APortInUseGives10048)
{
    for (const int protocol : {0, 1}) {
        Plain holder(protocol == 0 ? SOCK_STREAM : SOCK_DGRAM);
        const sockaddr_in any = Plain::at(0);
        ASSERT_EQ(::bind(holder.fd, reinterpret_cast<const sockaddr *>(&any), sizeof any), 0);
        if (protocol == 0) {
            ASSERT_EQ(::listen(holder.fd, 1), 0);
        }
        socket->setProtocol(0, protocol);
        socket->setLocalPort(0, holder.localPort());
        const platform::Status listening = socket->Listen(0);
        ASSERT_FALSE(listening.ok()) << "protocol " << protocol;
        EXPECT_EQ(listening.error().code, platform::SocketAddressInUse);
        EXPECT_EQ(socket->state(0), tools::SocketComponent::State::Closed);
    }
}

TEST_F(SocketComponentReal, UdpReportsEveryDatagramWithItsSender)
{
    socket->setProtocol(0, 1);
    socket->setLocalPort(0, 0);
    ASSERT_TRUE(socket->Listen(0).ok());
    const std::uint16_t port = std::uint16_t(socket->LocalPort(0));
    QSignalSpy data(socket.get(), &tools::SocketComponent::dataArrival);
    QStringList got;
    QObject::connect(socket.get(), &tools::SocketComponent::dataArrival, socket.get(),
            [&](int index) { got << QString::fromLatin1(socket->GetData(index)); });

    Plain sender(SOCK_DGRAM);
    const sockaddr_in to = Plain::at(port);
    for (const char *text : {"first", "second"})
        ASSERT_GT(::sendto(sender.fd, text, std::strlen(text), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to), 0);
    ASSERT_TRUE(waitUntil([&] { return got.size() == 2; }));
    EXPECT_EQ(got, (QStringList{"first", "second"}));
    EXPECT_EQ(data[0][1].toLongLong(), 5);
    EXPECT_EQ(socket->RemotePort(0), sender.localPort());
    EXPECT_EQ(socket->RemoteHostIP(0), "127.0.0.1");

    Plain sender6(SOCK_DGRAM, AF_INET6);
    const sockaddr_in6 to6 = Plain::at6(port);
    ASSERT_GT(::sendto(sender6.fd, "third", 5, 0, reinterpret_cast<const sockaddr *>(&to6), sizeof to6), 0);
    ASSERT_TRUE(waitUntil([&] { return got.size() == 3; }));
    EXPECT_EQ(got.last(), "third");
    EXPECT_EQ(socket->RemoteHostIP(0), "::1");
    EXPECT_EQ(socket->RemotePort(0), sender6.localPort());
}

TEST_F(SocketComponentReal, ARequestNobodyAcceptsIsDroppedAndListeningGoesOn)
{
    socket->setLocalPort(0, 0);
    ASSERT_TRUE(socket->Listen(0).ok());
    const std::uint16_t port = std::uint16_t(socket->LocalPort(0));
    QSignalSpy requests(socket.get(), &tools::SocketComponent::connectionRequest);
    for (int knock = 1; knock <= 2; ++knock) {
        Plain client(SOCK_STREAM);
        ASSERT_TRUE(client.connectTo(port));
        ASSERT_TRUE(waitUntil([&] { return requests.size() == knock; }));
        // Dropped: the client finds its connection ended.
        timeval wait{5, 0};
        ::setsockopt(client.fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        char byte;
        EXPECT_EQ(::recv(client.fd, &byte, 1, 0), 0) << "knock " << knock;
    }
    EXPECT_EQ(socket->state(0), tools::SocketComponent::State::Listening);
}

TEST_F(SocketComponentReal, ARequestMayBeTakenByTheListeningElementOrEndIt)
{
    // The classic use: the listening element accepts the request itself and becomes the
    // connection; or the element is unloaded inside its own request.
    for (const bool unload : {false, true}) {
        ASSERT_TRUE(socket->Load(1));
        socket->setLocalPort(1, 0);
        ASSERT_TRUE(socket->Listen(1).ok());
        const std::uint16_t port = std::uint16_t(socket->LocalPort(1));
        int requests = 0;
        const auto taking = QObject::connect(socket.get(), &tools::SocketComponent::connectionRequest, socket.get(),
                                             [&](int index, int id) {
                                                 ++requests;
                                                 if (unload)
                                                     socket->Unload(index);
                                                 else
                                                     EXPECT_TRUE(socket->Accept(index, id).ok());
                                             });
        Plain client(SOCK_STREAM);
        ASSERT_TRUE(client.connectTo(port));
        ASSERT_TRUE(waitUntil([&] { return requests == 1; })) << unload;
        if (unload) {
            EXPECT_FALSE(socket->Exists(1));
        } else {
            EXPECT_EQ(socket->state(1), tools::SocketComponent::State::Connected);
            ASSERT_EQ(::send(client.fd, "hi", 2, 0), 2);
            EXPECT_TRUE(waitUntil([&] { return socket->BytesReceived(1) == 2; }))
                << int(socket->state(1)) << " open " << sockets->openSockets();
            EXPECT_EQ(socket->GetData(1), "hi");
            socket->Unload(1);
        }
        QObject::disconnect(taking);
        EXPECT_EQ(sockets->openSockets(), 0u) << unload;
    }
}

TEST_F(SocketComponentReal, AProbeClosedAfterConnectingLeavesNoTimeWait)
{
    Plain server(SOCK_STREAM);
    ASSERT_TRUE(server.listenOn(0));
    QSignalSpy connects(socket.get(), &tools::SocketComponent::connected);
    ASSERT_TRUE(socket->Connect(0, QStringLiteral("127.0.0.1"), server.localPort()).ok());
    ASSERT_TRUE(waitUntil([&] { return connects.size() == 1; }));
    socket->Close(0);
    // A reset, not a finish: the port's connections are gone on both sides at once.
    const QByteArray states = QByteArray::fromStdString(
        [&] {
            std::string out;
            FILE *p = ::popen(("ip netns exec " + m_namespace->name() + " ss -tanH state time-wait").c_str(), "r");
            char buffer[256];
            while (p && std::fgets(buffer, sizeof buffer, p))
                out += buffer;
            if (p)
                ::pclose(p);
            return out;
        }());
    EXPECT_TRUE(states.trimmed().isEmpty()) << states.toStdString();
}
