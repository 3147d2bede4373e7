// The port scanner on the real socket layer, scanning the loopback of a namespace of its own.
#include "monitor/tools/FrmPortScanner.h"

#include "platform/linux/sockets/LinuxSocketService.h"
#include "tests/fakes/FakeNameService.h"
#include "tests/platform/linux/Netns.h"
#include "tests/support/EventLoop.h"
#include "tests/support/Ipv4.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using testing_support::waitUntil;

namespace {

// The real socket layer, counting the connects to every port.
class CountingSockets final : public platform::StreamSocketService {
public:
    std::vector<int> probes = std::vector<int>(65536, 0);

    std::unique_ptr<platform::StreamSocket> create() override
    {
        return std::make_unique<Counted>(m_real.create(), probes);
    }

private:
    class Counted final : public platform::StreamSocket {
    public:
        Counted(std::unique_ptr<platform::StreamSocket> real, std::vector<int> &probes)
            : m_real(std::move(real)), m_probes(probes)
        {
        }
        void setHandlers(Handlers h) override { m_real->setHandlers(std::move(h)); }
        void connectTo(platform::Endpoint remote, std::uint16_t local, std::chrono::milliseconds timeout) override
        {
            ++m_probes[remote.port];
            m_real->connectTo(remote, local, timeout);
        }
        platform::Status listen(platform::SocketProtocol p, std::uint16_t port) override { return m_real->listen(p, port); }
        platform::Result<std::unique_ptr<platform::StreamSocket>> accept() override { return m_real->accept(); }
        platform::Result<qint64> send(const QByteArray &bytes) override { return m_real->send(bytes); }
        void close(bool abortive) override { m_real->close(abortive); }
        bool isOpen() const override { return m_real->isOpen(); }
        platform::Endpoint localEndpoint() const override { return m_real->localEndpoint(); }
        platform::Endpoint remoteEndpoint() const override { return m_real->remoteEndpoint(); }

    private:
        std::unique_ptr<platform::StreamSocket> m_real;
        std::vector<int> &m_probes;
    };

    platform::LinuxSocketService m_real;
};

// The listeners and every probe live in the test's namespace.
class FrmPortScannerReal : public netns::InLoopbackTest {
protected:
    void SetUp() override
    {
        InLoopbackTest::SetUp();
        if (!inside())
            return;
        sockets = std::make_unique<CountingSockets>();
        window = std::make_unique<tools::FrmPortScanner>(*sockets, names);
        window->show();
    }
    void TearDown() override
    {
        window.reset();
        sockets.reset();
        for (int fd : m_listeners)
            ::close(fd);
        InLoopbackTest::TearDown();
    }

    // A listener on the loopback address of the family (::1 for IPv6, IPv6 only).
    bool listenOn(int port, int family = AF_INET)
    {
        const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        m_listeners.push_back(fd);
        if (family == AF_INET6) {
            sockaddr_in6 a{};
            a.sin6_family = AF_INET6;
            a.sin6_addr = in6addr_loopback;
            a.sin6_port = htons(std::uint16_t(port));
            return ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::listen(fd, 64) == 0;
        }
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(std::uint16_t(port));
        return ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::listen(fd, 64) == 0;
    }

    bool scan(int lower, int upper, int count, const QString &host = QStringLiteral("127.0.0.1"))
    {
        window->txtIP->setText(host);
        window->txtLowerBound->setText(QString::number(lower));
        window->txtUpperBound->setText(QString::number(upper));
        window->txtMaxConnections->setText(QString::number(count));
        QTest::mouseClick(window->cmdScan, Qt::LeftButton);
        return window->scanning() && waitUntil([this] { return !window->scanning(); }, 60000);
    }

    // Ports of [lower, upper] not probed exactly once, and probed ports outside it.
    QList<int> probedWrongly(int lower, int upper) const
    {
        QList<int> wrong;
        for (int port = 0; port < 65536; ++port)
            if (sockets->probes[port] != (port >= lower && port <= upper ? 1 : 0))
                wrong << port;
        return wrong;
    }

    std::vector<int> m_listeners;
    fakes::FakeNameService names;
    std::unique_ptr<CountingSockets> sockets;
    std::unique_ptr<tools::FrmPortScanner> window;
};

QStringList listed(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

} // namespace

TEST_F(FrmPortScannerReal, TheFullRangeListsExactlyTheListeningPorts)
{
    for (int port : {22, 80, 8080, 65535})
        ASSERT_TRUE(listenOn(port)) << port;
    ASSERT_TRUE(scan(1, 65535, 25));
    EXPECT_EQ(listed(window->lstOpenPorts), (QStringList{"Port: 00022", "Port: 00080", "Port: 08080", "Port: 65535"}));
    EXPECT_EQ(probedWrongly(1, 65535), QList<int>{}) << "every port of the range once, none outside it";
    EXPECT_EQ(window->Label4->text(), "Scan Finished!");
}

TEST_F(FrmPortScannerReal, AnIpv6HostIsScannedOverIpv6Only)
{
    // 22 listens for IPv6, 80 for IPv4 only: a scan of ::1, or of a name whose only address it
    // is, finds the first alone.
    ASSERT_TRUE(listenOn(22, AF_INET6));
    ASSERT_TRUE(listenOn(80));
    names.addHost("six.test", {testing_support::addr("::1")});
    for (const QString &host : {QStringLiteral("::1"), QStringLiteral("six.test")}) {
        ASSERT_TRUE(scan(1, 1024, 25, host)) << host.toStdString();
        EXPECT_EQ(listed(window->lstOpenPorts), QStringList{"Port: 00022"}) << host.toStdString();
        EXPECT_EQ(window->Label4->text(), "Scan Finished!");
    }
}

TEST_F(FrmPortScannerReal, AHostThatDropsEveryProbeEndsByTimeOuts)
{
    ASSERT_TRUE(listenOn(1100));
    ASSERT_TRUE(netns::run("ip netns exec " + m_namespace->name() +
                           " nft 'add table ip t; add chain ip t in { type filter hook input priority 0; }; "
                           "add rule ip t in tcp dport 1000-1299 drop'"));
    window->setConnectTimeout(100);
    ASSERT_TRUE(scan(1000, 1299, 99));
    EXPECT_TRUE(listed(window->lstOpenPorts).isEmpty()) << "a listener behind the drop is not found";
    EXPECT_EQ(probedWrongly(1000, 1299), QList<int>{}) << "every port of the range once, none outside it";
    EXPECT_EQ(window->Label4->text(), "Scan Finished!");
}
