// The socket component over a fake socket layer: names, element lifetimes, event order.
#include "monitor/tools/SocketComponent.h"

#include "tests/fakes/FakeNameService.h"
#include "tests/fakes/FakeSocketService.h"
#include "tests/support/EventLoop.h"
#include "tests/support/Ipv4.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using testing_support::ip;
using testing_support::waitUntil;

namespace {

class SocketComponentTest : public testing::Test {
protected:
    SocketComponentTest() { names.addHost("target.test", {ip("10.0.0.7")}); }

    fakes::FakeNameService names;
    fakes::FakeSocketService sockets;
    tools::SocketComponent socket{sockets, names};
};

TEST_F(SocketComponentTest, ANameIsLookedUpOnceForEveryElement)
{
    sockets.respond = [](platform::Endpoint e) { return e.port == 82 ? fakes::FakeSocketService::kOpen : 10061; };
    QSignalSpy connects(&socket, &tools::SocketComponent::connected);
    QSignalSpy errors(&socket, &tools::SocketComponent::error);
    for (int i = 1; i <= 5; ++i) {
        ASSERT_TRUE(socket.Load(i));
        ASSERT_TRUE(socket.Connect(i, QStringLiteral("target.test"), 80 + i).ok());
    }
    ASSERT_TRUE(waitUntil([&] { return connects.size() + errors.size() == 5; }));
    EXPECT_EQ(names.nameQueries, QStringList{"target.test"});
    ASSERT_EQ(sockets.connects.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(sockets.connects[i], (platform::Endpoint{ip("10.0.0.7"), std::uint16_t(81 + i)}));
    ASSERT_EQ(connects.size(), 1);
    EXPECT_EQ(connects[0][0].toInt(), 2) << "the event names the element that connected";
    EXPECT_EQ(socket.RemotePort(2), 82);

    // Omitted arguments keep the last connect's: same host (no new lookup), new port.
    ASSERT_TRUE(socket.Connect(1, std::nullopt, 443).ok());
    ASSERT_TRUE(socket.Connect(3).ok());
    ASSERT_TRUE(waitUntil([&] { return errors.size() == 6; }));
    EXPECT_EQ(names.nameQueries.size(), 1);
    EXPECT_EQ(sockets.connects[5], (platform::Endpoint{ip("10.0.0.7"), 443}));
    EXPECT_EQ(sockets.connects[6], (platform::Endpoint{ip("10.0.0.7"), 83}));
    EXPECT_EQ(socket.RemoteHost(1), "target.test");

    // Dotted addresses need no lookup at all.
    ASSERT_TRUE(socket.Connect(4, QStringLiteral("192.0.2.1"), 22).ok());
    EXPECT_EQ(sockets.connects.back(), (platform::Endpoint{ip("192.0.2.1"), 22}));
    EXPECT_EQ(names.nameQueries.size(), 1);
}

TEST_F(SocketComponentTest, AnUnknownHostFailsEveryWaitingElementWithoutAConnect)
{
    QSignalSpy errors(&socket, &tools::SocketComponent::error);
    ASSERT_TRUE(socket.Load(1));
    ASSERT_TRUE(socket.Connect(0, QStringLiteral("nowhere.test"), 80).ok());
    ASSERT_TRUE(socket.Connect(1, QStringLiteral("nowhere.test"), 81).ok());
    ASSERT_TRUE(waitUntil([&] { return errors.size() == 2; }));
    EXPECT_EQ(names.nameQueries, QStringList{"nowhere.test"});
    EXPECT_TRUE(sockets.connects.empty());
    EXPECT_EQ(errors[0][0].toInt(), 0);
    EXPECT_EQ(errors[1][0].toInt(), 1);
    for (const auto &e : errors)
        EXPECT_EQ(e[1].toInt(), platform::LookupHostNotFound);
}

TEST_F(SocketComponentTest, ClosedOrUnloadedElementsRaiseNothingMore)
{
    QSignalSpy errors(&socket, &tools::SocketComponent::error);
    // Closed before the answer, or while its name is looked up: no event at all.
    ASSERT_TRUE(socket.Load(1));
    ASSERT_TRUE(socket.Connect(0, QStringLiteral("10.0.0.1"), 80).ok());
    ASSERT_TRUE(socket.Connect(1, QStringLiteral("target.test"), 80).ok());
    socket.Close(0);
    socket.Close(1);
    // Unloaded inside its own event, and loaded again there: the new element starts clean.
    ASSERT_TRUE(socket.Load(2));
    QObject::connect(&socket, &tools::SocketComponent::error, &socket, [this](int index) {
        socket.Unload(index);
        socket.Load(index);
    });
    ASSERT_TRUE(socket.Connect(2, QStringLiteral("10.0.0.2"), 80).ok());
    ASSERT_TRUE(waitUntil([&] { return errors.size() == 1; }));
    QTest::qWait(20);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0][0].toInt(), 2);
    EXPECT_TRUE(socket.Exists(2));
    EXPECT_EQ(socket.state(2), tools::SocketComponent::State::Closed);
    EXPECT_EQ(socket.RemotePort(2), 0);
    EXPECT_EQ(sockets.openSockets, 0);
    EXPECT_EQ(sockets.connects.size(), 2u) << "the closed lookup never connected";
}

TEST_F(SocketComponentTest, BadCallsFailAtOnce)
{
    EXPECT_FALSE(socket.Load(0)) << "element 0 exists from the start";
    EXPECT_FALSE(socket.Connect(5, QStringLiteral("10.0.0.1"), 80).ok()) << "no such element";
    const std::pair<QString, int> bad[] = {{"", 80}, {"10.0.0.1", 0}, {"10.0.0.1", 65536}};
    for (const auto &[host, port] : bad) {
        const platform::Status s = socket.Connect(0, host, port);
        ASSERT_FALSE(s.ok()) << host.toStdString() << ":" << port;
        EXPECT_EQ(s.error().code, platform::SocketInvalidArgument);
    }
    EXPECT_TRUE(sockets.connects.empty());
    sockets.busyPorts.insert(139);
    socket.setLocalPort(0, 139);
    const platform::Status listening = socket.Listen(0);
    ASSERT_FALSE(listening.ok());
    EXPECT_EQ(listening.error().code, platform::SocketAddressInUse);
}

} // namespace
