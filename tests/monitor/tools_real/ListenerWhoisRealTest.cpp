// The port listener and the domain lookup on the real socket layer, on the loopback of a
// namespace of the test's own, against plain sockets and stand-in whois servers.
#include "monitor/tools/FrmPortListen.h"
#include "monitor/tools/TextFeed.h"
#include "monitor/tools/ToolWindow.h"
#include "monitor/tools/frminternetdomain.h"

#include "platform/linux/sockets/LinuxSocketService.h"
#include "tests/fakes/FakeNameService.h"
#include "tests/monitor/tools_real/PlainSocket.h"
#include "tests/platform/linux/Netns.h"
#include "tests/support/EventLoop.h"
#include "tests/support/Ipv4.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextDocument>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using testing_support::waitUntil;
using namespace std::chrono_literals;

namespace {

// The whole test runs in a loopback namespace of its own: every socket, the windows' included.
class InNamespace : public netns::InLoopbackTest {
protected:
    void SetUp() override
    {
        InLoopbackTest::SetUp();
        if (inside())
            sockets = std::make_unique<platform::LinuxSocketService>();
    }
    void TearDown() override
    {
        closeWindows();
        sockets.reset();
        InLoopbackTest::TearDown();
    }
    virtual void closeWindows() {}

    fakes::FakeNameService names;
    std::unique_ptr<platform::LinuxSocketService> sockets;
};

class ListenerReal : public InNamespace {
protected:
    void SetUp() override
    {
        InNamespace::SetUp();
        if (!inside())
            return;
        window = std::make_unique<tools::FrmPortListen>(*sockets, names);
        window->show();
    }
    void closeWindows() override { window.reset(); }
    QStringList lines() const { return window->txtStatus->toPlainText().split('\n'); }
    void listen(const QString &port, bool udp = false)
    {
        (udp ? window->optUDP : window->optTCP)->setChecked(true);
        window->port3->setText(port);
        QTest::mouseClick(window->cmdConnect, Qt::LeftButton);
        window->flushLog();
    }
    bool listening() const
    {
        return window->cmdDisconnect->isEnabled() && !window->cmdConnect->isEnabled() && !window->port3->isEnabled();
    }

    std::unique_ptr<tools::FrmPortListen> window;
};

// Whether `line` is `head` followed by " - " and the date and time of now (give or take the minute
// the test may straddle).
bool stamped(const QString &line, const QString &head, const QString &before, const QString &after)
{
    return line == head + " - " + before || line == head + " - " + after;
}

TEST_F(ListenerReal, EachConnectionRequestIsLoggedAndDroppedAndListeningGoesOn)
{
    const QString before = tools::ToolWindow::now();
    listen("5000");
    ASSERT_TRUE(listening());
    EXPECT_TRUE(window->txtStatus->toPlainText().isEmpty());
    for (int i = 0; i < 3; ++i) {
        Plain client;
        ASSERT_TRUE(client.connectTo(5000)) << i;
        ASSERT_TRUE(waitUntil([&] { return lines().size() == i + 2; })) << i;
        // Dropped: the listener closed it, the client reads the end (or a reset), never data.
        char byte;
        EXPECT_LE(::recv(client.fd, &byte, 1, 0), 0);
    }
    const QString after = tools::ToolWindow::now();
    const QStringList log = lines();
    ASSERT_EQ(log.size(), 4);
    EXPECT_EQ(log[0], "");
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(stamped(log[i], "Connection", before, after)) << log[i].toStdString();
    EXPECT_TRUE(listening());
}

TEST_F(ListenerReal, APortInUseIsAlreadyOpenAndStopThenListenStartsAnEmptyLog)
{
    Plain holder;
    ASSERT_TRUE(holder.bindTo(139) && ::listen(holder.fd, 1) == 0);
    listen("139");
    EXPECT_EQ(window->txtStatus->toPlainText(), "The port 139 is already open.");
    EXPECT_TRUE(window->cmdConnect->isEnabled() && window->port3->isEnabled());
    EXPECT_FALSE(window->cmdDisconnect->isEnabled());

    listen("5001");
    ASSERT_TRUE(listening());
    {
        Plain client;
        ASSERT_TRUE(client.connectTo(5001));
    }
    ASSERT_TRUE(waitUntil([&] { return lines().size() == 2; }));
    QTest::mouseClick(window->cmdDisconnect, Qt::LeftButton);
    EXPECT_FALSE(listening());
    EXPECT_TRUE(window->cmdConnect->isEnabled());
    Plain refused;
    EXPECT_FALSE(refused.connectTo(5001)) << "Stop closes the listening socket";

    listen("5001");
    ASSERT_TRUE(listening());
    EXPECT_TRUE(window->txtStatus->toPlainText().isEmpty());
    Plain again;
    ASSERT_TRUE(again.connectTo(5001));
    ASSERT_TRUE(waitUntil([&] { return lines().size() == 2; }));
    EXPECT_TRUE(lines()[1].startsWith("Connection - "));
}

TEST_F(ListenerReal, OnePortTakesConnectionsAndDatagramsOfBothFamilies)
{
    listen("5003");
    ASSERT_TRUE(listening());
    for (const int family : {AF_INET, AF_INET6}) {
        Plain client(SOCK_STREAM, family);
        ASSERT_TRUE(client.connectTo(5003)) << (family == AF_INET6 ? "IPv6" : "IPv4");
    }
    ASSERT_TRUE(waitUntil([&] { return lines().size() == 3; }));
    EXPECT_TRUE(lines()[1].startsWith("Connection - "));
    EXPECT_TRUE(lines()[2].startsWith("Connection - "));

    QTest::mouseClick(window->cmdDisconnect, Qt::LeftButton);
    listen("5004", true);
    ASSERT_TRUE(listening());
    Plain v4(SOCK_DGRAM, AF_INET), v6(SOCK_DGRAM, AF_INET6);
    ASSERT_TRUE(v4.connectTo(5004) && v6.connectTo(5004));
    ASSERT_EQ(::send(v4.fd, "four", 4, 0), 4);
    ASSERT_TRUE(waitUntil([&] { return lines().size() == 2; }));
    ASSERT_EQ(::send(v6.fd, "six", 3, 0), 3);
    ASSERT_TRUE(waitUntil([&] { return lines().size() == 3; }));
    EXPECT_TRUE(lines()[1].startsWith(" - four - "));
    EXPECT_TRUE(lines()[2].startsWith(" - six - "));
}

TEST_F(ListenerReal, APortHeldForIpv4OnlyIsStillAlreadyOpen)
{
    Plain holder;
    ASSERT_TRUE(holder.bindTo(5005) && ::listen(holder.fd, 1) == 0);
    listen("5005");
    EXPECT_EQ(window->txtStatus->toPlainText(), "The port 5005 is already open.");
}

TEST_F(ListenerReal, UdpDatagramsAreLoggedWithReceivedBytesShownSafely)
{
    const QString before = tools::ToolWindow::now();
    listen("5002", true);
    ASSERT_TRUE(listening());
    Plain sender(SOCK_DGRAM);
    const sockaddr_in to = Plain::at(5002);
    const QByteArray datagrams[] = {"hello", QByteArray("\x00\x01\x1b[2Jbin\xff\xe9 ok\t!", 16),
                                    "caf\xC3\xA9"};
    for (const QByteArray &d : datagrams)
        ASSERT_EQ(::sendto(sender.fd, d.constData(), d.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to),
                  d.size());
    ASSERT_TRUE(waitUntil([&] { return lines().size() == 4; }));
    const QString after = tools::ToolWindow::now();
    const QStringList log = lines();
    EXPECT_TRUE(stamped(log[1], " - hello", before, after)) << log[1].toStdString();
    EXPECT_TRUE(stamped(log[2], QStringLiteral(u" - ...[2Jbin\u00FF\u00E9 ok\t!"), before, after))
        << log[2].toStdString();
    EXPECT_TRUE(stamped(log[3], QStringLiteral(u" - caf\u00E9"), before, after)) << log[3].toStdString();
    EXPECT_TRUE(listening());
}

TEST_F(ListenerReal, ALongDatagramGoesOnOverLinesOfAtMost256Characters)
{
    listen("5003", true);
    ASSERT_TRUE(listening());
    Plain sender(SOCK_DGRAM);
    const sockaddr_in to = Plain::at(5003);
    QByteArray datagram(65507, 'x');
    datagram[1000] = '\n'; // a break of its own restarts the count
    ASSERT_EQ(::sendto(sender.fd, datagram.constData(), datagram.size(), 0, reinterpret_cast<const sockaddr *>(&to),
                       sizeof to),
              datagram.size());
    // The log shows it over several turns of the event loop; the time stamp comes last.
    ASSERT_TRUE(waitUntil([&] {
        const QStringList shown = lines();
        return shown.size() > 2 && shown.last().contains(" - ");
    }));
    QStringList log = lines();
    log.removeFirst(); // the empty first line
    // The data's lines, and the last one with the time stamp after it.
    for (const QString &line : log.mid(0, log.size() - 1))
        EXPECT_LE(line.size(), tools::FrmPortListen::kLongestLine);
    EXPECT_LE(log.last().size(), tools::FrmPortListen::kLongestLine + 3 + tools::ToolWindow::now().size() + 1);
    const QString joined = log.join('\n');
    ASSERT_TRUE(joined.startsWith(" - x"));
    QString data = joined.mid(3).section(" - ", 0, 0);
    EXPECT_EQ(data.count('x'), 65506) << "nothing lost";
    EXPECT_EQ(data.remove('\n').size(), 65506);
    EXPECT_EQ(log[3].size(), 1000 - 253 * 3 + 0) << "the datagram's own break ends its line";
}

// A whois server stand-in: takes one connection, reads the query line, then plays its script.
class WhoisStandIn {
public:
    struct Step {
        QByteArray bytes;
        std::chrono::milliseconds pause{0}; // before the bytes
    };
    enum class End { Close, StayOpen, Flood, FloodOneLine };

    // family AF_INET6: on every IPv6 address of the namespace instead.
    WhoisStandIn(std::vector<Step> script, End end = End::Close, int family = AF_INET)
        : m_listener(SOCK_STREAM, family), m_script(std::move(script)), m_end(end)
    {
        m_ok = m_listener.bindTo(0) && ::listen(m_listener.fd, 4) == 0;
        if (m_ok)
            m_thread = std::thread([this] { serve(); });
    }
    ~WhoisStandIn()
    {
        m_stop = true;
        ::shutdown(m_listener.fd, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
    }
    bool ok() const { return m_ok; }
    std::uint16_t port() const { return m_listener.localPort(); }

    // After the connection has ended: what the client sent, and the address it reached us at.
    std::atomic<bool> done{false};
    QByteArray query;
    QString reachedAt;
    qint64 floodSent = 0;

private:
    void serve()
    {
        const int fd = ::accept4(m_listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            done = true;
            return;
        }
        sockaddr_storage local{};
        socklen_t n = sizeof local;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &n);
        char address[INET6_ADDRSTRLEN] = {};
        if (local.ss_family == AF_INET6)
            ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6 &>(local).sin6_addr, address, sizeof address);
        else
            ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in &>(local).sin_addr, address, sizeof address);
        reachedAt = QString::fromLatin1(address);
        char c;
        while (!query.endsWith("\r\n") && ::recv(fd, &c, 1, 0) == 1)
            query += c;
        for (const Step &step : m_script) {
            std::this_thread::sleep_for(step.pause);
            ::send(fd, step.bytes.constData(), step.bytes.size(), MSG_NOSIGNAL);
        }
        if (m_end == End::Flood || m_end == End::FloodOneLine) {
            QByteArray block;
            while (block.size() < 64 * 1024)
                block += m_end == End::Flood ? QByteArray(78, 'x') + "\r\n" : QByteArray(80, 'x');
            ssize_t sent;
            while (!m_stop && floodSent < 10 * 1024 * 1024
                   && (sent = ::send(fd, block.constData(), block.size(), MSG_NOSIGNAL)) > 0)
                floodSent += sent;
        }
        // Staying open: until the client closes (recv ends) or the test ends.
        if (m_end != End::Close)
            while (!m_stop && ::recv(fd, &c, 1, MSG_DONTWAIT) != 0)
                std::this_thread::sleep_for(5ms);
        ::close(fd);
        done = true;
    }

    Plain m_listener;
    std::vector<Step> m_script;
    End m_end;
    bool m_ok = false;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class WhoisReal : public InNamespace {
protected:
    // A window whose two servers are stand-ins on this namespace's loopback: .tr names go to
    // 127.0.0.2, the rest to 127.0.0.1, both on `port`.
    void open(std::uint16_t port, const QString &general = "127.0.0.1")
    {
        tools::WhoisServers servers;
        servers.tr = {"127.0.0.2", port};
        servers.general = {general, port};
        window = std::make_unique<tools::frminternetdomain>(*sockets, names, servers);
        window->show();
    }
    void closeWindows() override { window.reset(); }
    bool ask(const QString &name)
    {
        window->txtSearch->setText(name);
        QTest::mouseClick(window->Command4, Qt::LeftButton);
        return waitUntil([&] { return !window->querying(); }, 10000);
    }
    QString answer() const { return window->txtResponse->toPlainText(); }
    bool pointerRestored() const { return window->cursor().shape() == Qt::ArrowCursor; }

    std::unique_ptr<tools::frminternetdomain> window;
};

TEST_F(WhoisReal, TheQueryLineIsExactlyTheNameAndTrNamesGoToTheTrServer)
{
    struct Case {
        const char *name;
        const char *server;
    };
    const Case cases[] = {{"example.com.tr", "127.0.0.2"},
                          {"example.com.TR", "127.0.0.1"},
                          {"www.example.com", "127.0.0.1"}}; // a typed prefix is sent as it is
    for (const Case &c : cases) {
        WhoisStandIn server({{"Domain Name: answer\r\n"}});
        ASSERT_TRUE(server.ok());
        open(server.port());
        ASSERT_TRUE(ask(c.name)) << c.name;
        ASSERT_TRUE(waitUntil([&] { return server.done.load(); }));
        EXPECT_EQ(server.query, QByteArray(c.name) + "\r\n");
        EXPECT_EQ(server.reachedAt, c.server) << c.name;
        EXPECT_EQ(answer(), "Domain Name: answer\n");
        EXPECT_TRUE(pointerRestored());
    }
}

TEST_F(WhoisReal, AServerWhoseNameHasOnlyAnIpv6AddressIsAskedOverIpv6)
{
    names.addHost("whois.six.test", {testing_support::addr("::1")});
    tools::WhoisServers servers;
    servers.tr.host = QStringLiteral("whois.six.test");
    servers.general.host = QStringLiteral("::1");
    for (const char *name : {"example.com.tr", "example.com"}) {
        WhoisStandIn again({{"Domain Name: six\r\n"}}, WhoisStandIn::End::Close, AF_INET6);
        ASSERT_TRUE(again.ok());
        servers.tr.port = servers.general.port = again.port();
        window = std::make_unique<tools::frminternetdomain>(*sockets, names, servers);
        window->show();
        ASSERT_TRUE(ask(name)) << name;
        ASSERT_TRUE(waitUntil([&] { return again.done.load(); }));
        EXPECT_EQ(again.query, QByteArray(name) + "\r\n");
        EXPECT_EQ(again.reachedAt, "::1") << name;
        EXPECT_EQ(answer(), "Domain Name: six\n");
    }
}

TEST_F(WhoisReal, AnAnswerInPiecesKeepsItsLinesAndCharacters)
{
    // CR LF split between pieces, a lone LF, a UTF-8 character split between pieces, a Latin-1 byte.
    WhoisStandIn server({{"Domain: ex\r"},
                         {"\nStatus: ok\nName: caf\xC3", 60ms},
                         {"\xA9\r\nCity: Malm\xF6\r\n", 60ms}});
    ASSERT_TRUE(server.ok());
    open(server.port());
    ASSERT_TRUE(ask("example.com"));
    EXPECT_EQ(answer(), QStringLiteral(u"Domain: ex\nStatus: ok\nName: caf\u00E9\nCity: Malm\u00F6\n"));
    EXPECT_TRUE(pointerRestored());
}

TEST_F(WhoisReal, FailuresEndTheQueryWithOneLineNamingTheServer)
{
    Plain unused; // a port where nothing listens
    ASSERT_TRUE(unused.bindTo(0));
    open(unused.localPort());
    ASSERT_TRUE(ask("example.com"));
    EXPECT_EQ(answer(), QStringLiteral("Could not connect to 127.0.0.1 port %1: Connection refused (error 10061).")
                            .arg(unused.localPort()));
    EXPECT_TRUE(pointerRestored());

    WhoisStandIn silent({}, WhoisStandIn::End::StayOpen);
    ASSERT_TRUE(silent.ok());
    open(silent.port());
    window->setSilenceMs(300);
    ASSERT_TRUE(ask("example.com"));
    EXPECT_EQ(answer(), "No answer from 127.0.0.1 within 0.3 seconds.");
    EXPECT_TRUE(pointerRestored());
    EXPECT_TRUE(waitUntil([&] { return silent.done.load(); })) << "the connection is closed";

    WhoisStandIn mute({}, WhoisStandIn::End::Close);
    ASSERT_TRUE(mute.ok());
    open(mute.port());
    ASSERT_TRUE(ask("example.com"));
    EXPECT_EQ(answer(), "127.0.0.1 closed the connection without an answer.");
}

TEST_F(WhoisReal, AnAnswerBeyondOneMegabyteIsCutAndTheConnectionClosed)
{
    WhoisStandIn flood({{"start\r\n"}}, WhoisStandIn::End::Flood);
    ASSERT_TRUE(flood.ok());
    open(flood.port());
    ASSERT_TRUE(ask("example.com"));
    const QString text = answer();
    const QString cut = "The answer was cut at 1 MB; the connection to 127.0.0.1 was closed.";
    ASSERT_TRUE(text.endsWith("\n" + cut));
    // The first MB of the answer, each CR LF one break, then the line.
    EXPECT_EQ(text.size(), 1024 * 1024 - 1024 * 1024 / 80 - 1 + 1 + cut.size());
    EXPECT_TRUE(pointerRestored());
    ASSERT_TRUE(waitUntil([&] { return flood.done.load(); }));
    EXPECT_LT(flood.floodSent, 10 * 1024 * 1024) << "the server could not send it all";
}

TEST_F(WhoisReal, AnAnswerWithoutLineBreaksIsShownInLinesOfAtMost256Characters)
{
    WhoisStandIn flood({}, WhoisStandIn::End::FloodOneLine);
    ASSERT_TRUE(flood.ok());
    open(flood.port());
    // The box takes the answer in slices, one per turn of the event loop, however fast it comes.
    int inserts = 0, largest = 0;
    QObject::connect(window->txtResponse->document(), &QTextDocument::contentsChange, [&](int, int, int added) {
        ++inserts;
        largest = std::max(largest, added);
    });
    ASSERT_TRUE(ask("example.com"));
    EXPECT_LE(largest, tools::TextFeed::kSlice + 1);
    EXPECT_GT(inserts, 1024 * 1024 / tools::TextFeed::kSlice);
    QStringList lines = answer().split('\n');
    ASSERT_TRUE(lines.takeLast().startsWith("The answer was cut at 1 MB"));
    ASSERT_EQ(lines.size(), 1024 * 1024 / tools::frminternetdomain::kLongestLine);
    for (const QString &line : lines)
        ASSERT_EQ(line, QString(tools::frminternetdomain::kLongestLine, 'x'));
}

TEST_F(WhoisReal, NamesOutsideAsciiGoOutInTheirIdnaForm)
{
    WhoisStandIn server({{"ok\r\n"}});
    ASSERT_TRUE(server.ok());
    open(server.port());
    ASSERT_TRUE(ask(QStringLiteral(u"\u043F\u0440\u0438\u043C\u0435\u0440.\u0440\u0444"))); // пример.рф
    ASSERT_TRUE(waitUntil([&] { return server.done.load(); }));
    EXPECT_EQ(server.query, "xn--e1afmkfd.xn--p1ai\r\n");
    EXPECT_EQ(answer(), "ok\n");
}

TEST_F(WhoisReal, ANameWithoutAnIdnaFormGetsAMessageAndNoQuery)
{
    open(9); // nothing is asked of any server
    window->txtSearch->setText(QStringLiteral(u"ex\u202Eample.com"));
    QTest::mouseClick(window->Command4, Qt::LeftButton);
    EXPECT_FALSE(window->querying());
    EXPECT_TRUE(window->txtResponse->toPlainText().isEmpty());
    QString shown;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
            shown = box->text();
            box->close();
        }
    EXPECT_EQ(shown, QStringLiteral("\"ex.ample.com\" is not a domain name that can be looked up: it has no "
                                    "ASCII-compatible (IDNA) form."));
}

TEST_F(WhoisReal, TheServersAddressIsLookedUpForEveryQuery)
{
    WhoisStandIn server({{"ok\r\n"}});
    ASSERT_TRUE(server.ok());
    names.addHost("whois.stand-in.test", {0x7F000001});
    open(server.port(), "whois.stand-in.test");
    ASSERT_TRUE(ask("example.com"));
    EXPECT_EQ(answer(), "ok\n");
    window->setSilenceMs(300);
    ASSERT_TRUE(ask("example.com")); // the stand-in answers no more, but it is asked for again first
    EXPECT_EQ(names.nameQueries, QStringList({"whois.stand-in.test", "whois.stand-in.test"}));
}

TEST_F(WhoisReal, ReceivedControlAndFormatCharactersShowAsDots)
{
    WhoisStandIn server({{"Name: a\x1b[2Jb\xe2\x80\xae\x7f" "c\r\n"}});
    ASSERT_TRUE(server.ok());
    open(server.port());
    ASSERT_TRUE(ask("example.com"));
    EXPECT_EQ(answer(), "Name: a.[2Jb..c\n");
}

TEST_F(WhoisReal, AServerThatTricklesEndsAtTheOverallLimit)
{
    // A byte every 100 ms keeps the silence limit from ever firing.
    std::vector<WhoisStandIn::Step> trickle(25, {"x", 100ms});
    WhoisStandIn server(trickle, WhoisStandIn::End::StayOpen);
    ASSERT_TRUE(server.ok());
    open(server.port());
    window->setSilenceMs(400);
    window->setQueryLimitMs(1500);
    ASSERT_TRUE(ask("example.com"));
    const QStringList lines = answer().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("xxxx")) << lines[0].toStdString();
    EXPECT_LT(lines[0].size(), 20);
    EXPECT_EQ(lines[1], "The answer from 127.0.0.1 took longer than 1.5 seconds; the connection was closed.");
    EXPECT_TRUE(pointerRestored());
}

} // namespace
