// The socket layer's listeners on the loopback of a namespace of the test's own: handlers that
// end their own listener, and a process out of file handles. Also built with the address
// sanitizer (platform_sockets_asan_tests), where a read of a freed socket stops the test.
#include "platform/linux/sockets/LinuxSocketService.h"

#include "tests/monitor/tools_real/PlainSocket.h"
#include "tests/platform/linux/Netns.h"
#include "tests/support/EventLoop.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using testing_support::waitUntil;

namespace {

class ListenerTest : public netns::InLoopbackTest {
protected:
    void SetUp() override
    {
        InLoopbackTest::SetUp();
        if (!inside())
            return;
        sockets = std::make_unique<platform::LinuxSocketService>();
        listener = sockets->create();
        ASSERT_TRUE(listener->listen(platform::SocketProtocol::Tcp, 0).ok());
        port = listener->localEndpoint().port;
    }
    void TearDown() override
    {
        accepted.reset();
        listener.reset();
        sockets.reset();
        InLoopbackTest::TearDown();
    }

    std::unique_ptr<platform::LinuxSocketService> sockets;
    std::unique_ptr<platform::StreamSocket> listener;
    std::unique_ptr<platform::StreamSocket> accepted;
    std::uint16_t port = 0;
};

double cpuSeconds()
{
    rusage use{};
    ::getrusage(RUSAGE_SELF, &use);
    return use.ru_utime.tv_sec + use.ru_stime.tv_sec + (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

} // namespace

TEST_F(ListenerTest, AHandlerMayEndItsOwnListener)
{
    if (!inside())
        return;
    // What a window does inside a connection request: unload the listening element, close it, or
    // take the connection into the element that listened (the listener goes, the connection stays).
    enum class Action { Destroy, Close, AcceptInPlace };
    for (const Action action : {Action::Destroy, Action::Close, Action::AcceptInPlace}) {
        if (!listener) {
            listener = sockets->create();
            ASSERT_TRUE(listener->listen(platform::SocketProtocol::Tcp, 0).ok());
            port = listener->localEndpoint().port;
        }
        accepted.reset();
        int requests = 0;
        QByteArray received;
        platform::StreamSocket::Handlers h;
        h.incoming = [&] {
            ++requests;
            if (action == Action::Close)
                return listener->close();
            if (action == Action::AcceptInPlace) {
                auto taken = listener->accept();
                ASSERT_TRUE(taken.ok());
                accepted = std::move(taken).value();
                platform::StreamSocket::Handlers data;
                data.received = [&](const QByteArray &bytes, platform::Endpoint) { received += bytes; };
                accepted->setHandlers(std::move(data));
            }
            listener.reset();
        };
        listener->setHandlers(std::move(h));
        Plain client;
        ASSERT_TRUE(client.connectTo(port)) << int(action);
        ASSERT_TRUE(waitUntil([&] { return requests == 1; })) << int(action);
        if (action == Action::AcceptInPlace) {
            ASSERT_EQ(::send(client.fd, "ping", 4, 0), 4);
            EXPECT_TRUE(waitUntil([&] { return received == "ping"; }));
        }
        EXPECT_EQ(requests, 1) << int(action);
        EXPECT_EQ(sockets->openSockets(), action == Action::AcceptInPlace ? 1u : 0u) << int(action);
        if (action == Action::Close)
            listener.reset();
    }
}

TEST_F(ListenerTest, OutOfFileHandlesItRestsInsteadOfSpinningAndRecovers)
{
    if (!inside())
        return;
    int failures = 0, taken = 0;
    platform::StreamSocket::Handlers h;
    h.incoming = [&] {
        auto socket = listener->accept();
        if (socket.ok()) {
            ++taken;
            accepted = std::move(socket).value();
        } else {
            EXPECT_EQ(socket.error().code, platform::SocketTooManyOpen);
            ++failures;
        }
    };
    listener->setHandlers(std::move(h));
    Plain client; // its descriptor exists before the table fills

    // A lowered limit, then every descriptor left taken.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    ::close(probe);
    rlimit low = old;
    low.rlim_cur = rlim_t(probe + 32);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> filler;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        filler.push_back(fd);

    ASSERT_TRUE(client.connectTo(port)); // completed by the kernel, waiting in the queue
    const double cpuBefore = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    {
        // A real wait of the event loop: waitUntil polls, and its own polling would be counted.
        QEventLoop rest;
        QTimer::singleShot(1000, &rest, &QEventLoop::quit);
        rest.exec();
    }
    const double busy = (cpuSeconds() - cpuBefore) / (wall.elapsed() / 1000.0);
    for (int fd : filler)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &old);

    // Spinning takes thousands of failed accepts and the whole core in this second.
    EXPECT_GE(failures, 1);
    EXPECT_LE(failures, 10);
    EXPECT_LT(busy, 0.5) << "share of a core while the handles were used up";
    EXPECT_EQ(taken, 0);
    ASSERT_TRUE(waitUntil([&] { return taken == 1; }, 5000)) << "the waiting connection is taken once handles are free";
    ASSERT_TRUE(accepted && accepted->isOpen());
}
