#include "platform/linux/netlink/TcpTableParser.h"

#include "tests/support/Ipv4.h"

#include <QFile>

#include <gtest/gtest.h>

#include <linux/inet_diag.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <tuple>

namespace platform {
// Readable rows in failure messages.
inline void PrintTo(const TcpRow &r, std::ostream *os)
{
    *os << "{state " << r.state << ", " << r.localAddress.toString().toStdString() << ":" << r.localPort << " -> "
        << r.remoteAddress.toString().toStdString() << ":" << r.remotePort << (r.dualStack ? ", dual stack" : "")
        << "}";
}
} // namespace platform

namespace {

using platform::TcpRow;
using testing_support::addr;
using testing_support::ip;

QByteArray sample(const char *name)
{
    QFile f(QStringLiteral(TEST_DATA_DIR "/tcp/") + QString::fromLatin1(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::vector<TcpRow> sorted(std::vector<TcpRow> rows)
{
    std::sort(rows.begin(), rows.end(), [](const TcpRow &a, const TcpRow &b) {
        return std::tie(a.localAddress, a.localPort, a.remoteAddress, a.remotePort, a.state) <
               std::tie(b.localAddress, b.localPort, b.remoteAddress, b.remotePort, b.state);
    });
    return rows;
}

std::vector<TcpRow> rowsOf(const std::vector<platform::DiagSocket> &sockets)
{
    std::vector<TcpRow> rows;
    for (const auto &s : sockets)
        rows.push_back(s.row);
    return rows;
}

// What tcp_fixture holds (tests/data/tcp/README.md), as table rows: what `ss -tan` lists
// (ns-ss.txt). The dual-stack listener is marked as such where the source tells it (sock_diag).
std::vector<TcpRow> fixtureRows(bool dualStackKnown = true)
{
    const std::uint32_t lo = ip("127.0.0.1"), lo2 = ip("127.0.0.2");
    const platform::IpAddress lo6 = addr("::1"), any6 = addr("::");
    return sorted({
        {platform::TcpListen, lo, 80, 0, 0},
        {platform::TcpListen, lo, 50001, 0, 0},
        {platform::TcpListen, 0, 8080, 0, 0},
        {platform::TcpEstablished, lo2, 40001, lo, 8080},
        {platform::TcpEstablished, lo, 8080, lo2, 40001},
        {platform::TcpFinWait2, lo, 40002, lo, 8080},
        {platform::TcpCloseWait, lo, 8080, lo, 40002},
        {platform::TcpTimeWait, lo, 40003, lo, 8080},
        {platform::TcpEstablished, lo, 40004, lo, 9000},
        {platform::TcpEstablished, lo, 9000, lo, 40004}, // the dual-stack listener's IPv4 connection
        {platform::TcpListen, any6, 9000, any6, 0, dualStackKnown},
        {platform::TcpListen, lo6, 9001, any6, 0},
        {platform::TcpEstablished, lo6, 9001, lo6, 40005},
        {platform::TcpEstablished, lo6, 40005, lo6, 9001},
    });
}

TEST(TcpTableParser, DiagDumpsGiveEverySocketOfBothFamiliesAsSsListsThem)
{
    const QByteArray v4 = sample("ns-diag4.bin"), v6 = sample("ns-diag6.bin");
    ASSERT_FALSE(v4.isEmpty());
    ASSERT_FALSE(v6.isEmpty());
    std::vector<platform::DiagSocket> sockets;
    auto progress = platform::appendTcpDiagMessages(v4, sockets);
    ASSERT_TRUE(progress.ok()) << progress.error().message.toStdString();
    EXPECT_TRUE(progress->done);
    EXPECT_FALSE(progress->interrupted);
    progress = platform::appendTcpDiagMessages(v6, sockets);
    ASSERT_TRUE(progress.ok()) << progress.error().message.toStdString();
    EXPECT_TRUE(progress->done);

    EXPECT_EQ(sorted(rowsOf(sockets)), fixtureRows());
    // Every socket has its own cookie, so nothing here counts as given twice.
    const std::size_t before = sockets.size();
    platform::dropDuplicateSockets(sockets);
    EXPECT_EQ(sockets.size(), before);
}

TEST(TcpTableParser, ProcTablesGiveTheSameRowsAsTheDumps)
{
    std::vector<TcpRow> rows;
    const platform::Status v4 = platform::appendProcNetTcp(sample("ns-proc-tcp.txt"), rows);
    ASSERT_TRUE(v4.ok()) << v4.error().message.toStdString();
    const platform::Status v6 = platform::appendProcNetTcp(sample("ns-proc-tcp6.txt"), rows);
    ASSERT_TRUE(v6.ok()) << v6.error().message.toStdString();
    EXPECT_EQ(sorted(rows), fixtureRows(false)) << "/proc/net/tcp6 does not tell a dual-stack socket";
}

TEST(TcpTableParser, BoundButUnusedSocketsAreLeftOutOfTheRequest)
{
    // Kernels from 6.7 report a socket only bound (127.0.0.1:9002) when the dump asks for every
    // state, as CLOSE; the table's own request does not ask for it.
    std::vector<platform::DiagSocket> all;
    ASSERT_TRUE(platform::appendTcpDiagMessages(sample("ns-diag4-all.bin"), all).ok());
    const auto bound = [](const platform::DiagSocket &s) { return s.row.localPort == 9002; };
    ASSERT_EQ(std::count_if(all.begin(), all.end(), bound), 1) << "the sample holds the bound socket";
    EXPECT_EQ(std::find_if(all.begin(), all.end(), bound)->row.state, platform::TcpClosed);

    std::vector<platform::DiagSocket> asked;
    ASSERT_TRUE(platform::appendTcpDiagMessages(sample("ns-diag4.bin"), asked).ok());
    EXPECT_EQ(std::count_if(asked.begin(), asked.end(), bound), 0);
    EXPECT_FALSE(sample("ns-ss.txt").contains(":9002"));

    inet_diag_req_v2 request;
    const QByteArray bytes = platform::tcpDiagRequest(AF_INET6);
    ASSERT_EQ(bytes.size(), qsizetype(sizeof request));
    std::memcpy(&request, bytes.constData(), sizeof request);
    EXPECT_EQ(request.idiag_states, ~0u & ~(1u << 13)) << "every state but the bound-only pseudo-state";
}

TEST(TcpTableParser, LinuxStatesMapToTheTablesNumbers)
{
    // Linux numbers: ESTABLISHED 1 ... CLOSING 11, NEW_SYN_RECV 12.
    const std::pair<int, int> cases[] = {{1, 5}, {2, 3},  {3, 4},  {4, 6},  {5, 7},  {6, 11}, {7, 1},
                                         {8, 8}, {9, 10}, {10, 2}, {11, 9}, {12, 4}, {0, 0},  {13, 0}};
    for (const auto &[linux, table] : cases)
        EXPECT_EQ(platform::tcpStateFromLinux(linux), table) << "Linux state " << linux;
}

// One SOCK_DIAG_BY_FAMILY message with the given header flags.
QByteArray diagMessage(const inet_diag_msg &msg, std::uint16_t flags = NLM_F_MULTI)
{
    QByteArray bytes(NLMSG_SPACE(sizeof msg), '\0');
    nlmsghdr nlh{};
    nlh.nlmsg_len = NLMSG_LENGTH(sizeof msg);
    nlh.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    nlh.nlmsg_flags = flags;
    std::memcpy(bytes.data(), &nlh, sizeof nlh);
    std::memcpy(bytes.data() + NLMSG_HDRLEN, &msg, sizeof msg);
    return bytes;
}

TEST(TcpTableParser, DoublesByCookieAreDroppedAndTruncationIsAnError)
{
    inet_diag_msg msg{};
    msg.idiag_family = AF_INET;
    msg.idiag_state = 1;
    msg.id.idiag_sport = htons(443);
    msg.id.idiag_src[0] = htonl(ip("10.1.2.3"));
    msg.id.idiag_cookie[0] = 7;
    inet_diag_msg other = msg;
    other.id.idiag_cookie[0] = 8; // same addresses, another socket (SO_REUSEPORT)
    const QByteArray bytes = diagMessage(msg) + diagMessage(other) + diagMessage(msg, NLM_F_MULTI | NLM_F_DUMP_INTR);

    std::vector<platform::DiagSocket> sockets;
    const auto progress = platform::appendTcpDiagMessages(bytes, sockets);
    ASSERT_TRUE(progress.ok());
    EXPECT_TRUE(progress->interrupted);
    EXPECT_FALSE(progress->done);
    platform::dropDuplicateSockets(sockets);
    ASSERT_EQ(sockets.size(), 2u);
    EXPECT_EQ(sockets[0].cookie, 7u);
    EXPECT_EQ(sockets[1].cookie, 8u);
    EXPECT_EQ(sockets[0].row, (TcpRow{platform::TcpEstablished, ip("10.1.2.3"), 443, 0, 0}));

    const QByteArray cut = sample("ns-diag4.bin").chopped(20 + 8); // past the end message, into a socket
    EXPECT_FALSE(platform::parseTcpDiagMessages(cut).ok());
}

TEST(TcpTableParser, ProcLinesThatAreNotRowsAreNamed)
{
    const QByteArray heading = "  sl  local_address rem_address   st\n";
    const char *bad[] = {
        "   0: 0100007F:0050 00000000:0000\n",          // no state
        "   0: 0100007F:050 00000000:0000 0A\n",        // a port of three digits
        "   0: 0100007G:0050 00000000:0000 0A\n",       // not hexadecimal
        "   0 0100007F:0050 00000000:0000 0A\n",        // no slot number
    };
    for (const char *line : bad) {
        std::vector<TcpRow> rows;
        const platform::Status parsed = platform::appendProcNetTcp(heading + line, rows);
        ASSERT_FALSE(parsed.ok()) << line;
        EXPECT_TRUE(parsed.error().message.contains(QString::fromLatin1(line).trimmed())) << line;
    }
    std::vector<TcpRow> rows;
    ASSERT_TRUE(platform::appendProcNetTcp(heading, rows).ok());
    EXPECT_TRUE(rows.empty());
}

} // namespace
