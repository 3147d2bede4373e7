#include "platform/linux/netlink/TcpTableParser.h"

#include <linux/inet_diag.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <array>
#include <optional>
#include <unordered_set>

namespace platform {

namespace {

using netlink::load;

// An IPv6 address from its four 32-bit words as they sit in memory (network byte order).
IpAddress ipv6From(const std::array<std::uint32_t, 4> &words)
{
    return IpAddress::fromV6(words.data());
}

// Bit of the kernel's pseudo-state for bound, inactive sockets (TCP_BOUND_INACTIVE, 6.7 on).
constexpr std::uint32_t BoundInactiveBit = 1u << 13;

} // namespace

int tcpStateFromLinux(int linuxState)
{
    switch (linuxState) {
    case TCP_ESTABLISHED: return TcpEstablished;
    case TCP_SYN_SENT: return TcpSynSent;
    case TCP_SYN_RECV: return TcpSynReceived;
    case 12: return TcpSynReceived; // TCP_NEW_SYN_RECV: a request socket awaiting the final ACK
    case TCP_FIN_WAIT1: return TcpFinWait1;
    case TCP_FIN_WAIT2: return TcpFinWait2;
    case TCP_TIME_WAIT: return TcpTimeWait;
    case TCP_CLOSE: return TcpClosed;
    case TCP_CLOSE_WAIT: return TcpCloseWait;
    case TCP_LAST_ACK: return TcpLastAck;
    case TCP_LISTEN: return TcpListen;
    case TCP_CLOSING: return TcpClosing;
    default: return TcpUnknown;
    }
}

QByteArray tcpDiagRequest(int family)
{
    inet_diag_req_v2 req{};
    req.sdiag_family = std::uint8_t(family);
    req.sdiag_protocol = IPPROTO_TCP;
    // Every state, request sockets (NEW_SYN_RECV) and TIME_WAIT included; not the bound-only
    // sockets, which older kernels do not know of anyway.
    req.idiag_states = ~0u & ~BoundInactiveBit;
    return QByteArray(reinterpret_cast<const char *>(&req), sizeof req);
}

Result<DumpProgress> appendTcpDiagMessages(QByteArrayView bytes, std::vector<DiagSocket> &out)
{
    return netlink::forEachMessage(bytes, SOCK_DIAG_BY_FAMILY, [&out](const nlmsghdr &, QByteArrayView payload)
                                                                   -> const char * {
        if (payload.size() < qsizetype(sizeof(inet_diag_msg)))
            return "truncated socket message";
        const auto msg = load<inet_diag_msg>(payload.data());
        DiagSocket socket;
        socket.row.state = tcpStateFromLinux(msg.idiag_state);
        socket.row.localPort = ntohs(msg.id.idiag_sport);
        socket.row.remotePort = ntohs(msg.id.idiag_dport);
        socket.cookie = std::uint64_t(msg.id.idiag_cookie[0]) | std::uint64_t(msg.id.idiag_cookie[1]) << 32;
        if (msg.idiag_family == AF_INET) {
            socket.row.localAddress = IpAddress(ntohl(msg.id.idiag_src[0]));
            socket.row.remoteAddress = IpAddress(ntohl(msg.id.idiag_dst[0]));
        } else if (msg.idiag_family == AF_INET6) {
            socket.row.localAddress = ipv6From({msg.id.idiag_src[0], msg.id.idiag_src[1], msg.id.idiag_src[2],
                                                msg.id.idiag_src[3]});
            socket.row.remoteAddress = ipv6From({msg.id.idiag_dst[0], msg.id.idiag_dst[1], msg.id.idiag_dst[2],
                                                 msg.id.idiag_dst[3]});
            // The remote end of a listener (or a bound socket) on a dual-stack socket reads as ::
            // too; both stand for either family.
            if (socket.row.localAddress.isUnspecified()) {
                netlink::forEachAttribute(payload.sliced(sizeof(inet_diag_msg)), [&](int type, QByteArrayView value) {
                    if (type == INET_DIAG_SKV6ONLY && !value.isEmpty())
                        socket.row.dualStack = value[0] == 0;
                });
            }
        } else {
            return nullptr;
        }
        out.push_back(socket);
        return nullptr;
    });
}

Result<std::vector<DiagSocket>> parseTcpDiagMessages(QByteArrayView bytes)
{
    std::vector<DiagSocket> sockets;
    auto progress = appendTcpDiagMessages(bytes, sockets);
    if (!progress)
        return progress.error();
    return sockets;
}

void dropDuplicateSockets(std::vector<DiagSocket> &sockets)
{
    std::unordered_set<std::uint64_t> seen;
    seen.reserve(sockets.size());
    std::erase_if(sockets, [&seen](const DiagSocket &s) { return !seen.insert(s.cookie).second; });
}

namespace {

// The next blank-separated field of line from `at`, moving `at` past it.
QByteArrayView nextField(QByteArrayView line, qsizetype &at)
{
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
        ++at;
    const qsizetype start = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t')
        ++at;
    return line.sliced(start, at - start);
}

std::optional<std::uint32_t> hexWord(QByteArrayView text)
{
    if (text.isEmpty() || text.size() > 8)
        return std::nullopt;
    std::uint32_t v = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else return std::nullopt;
        v = v << 4 | std::uint32_t(digit);
    }
    return v;
}

// An endpoint "ADDRESS:PORT". The kernel prints each 32-bit word of the address as the number its
// bytes (network order) make in this machine's own order; the port as a plain number.
struct Endpoint {
    std::array<std::uint32_t, 4> words{}; // as in memory, network byte order
    int wordCount = 0;
    std::uint16_t port = 0;
};

std::optional<Endpoint> endpointFrom(QByteArrayView text)
{
    const qsizetype colon = text.indexOf(':');
    if (colon != 8 && colon != 32)
        return std::nullopt;
    Endpoint e;
    e.wordCount = int(colon / 8);
    for (int i = 0; i < e.wordCount; ++i) {
        const auto word = hexWord(text.sliced(i * 8, 8));
        if (!word)
            return std::nullopt;
        e.words[i] = *word;
    }
    const auto port = hexWord(text.sliced(colon + 1));
    if (!port || text.size() - colon - 1 != 4)
        return std::nullopt;
    e.port = std::uint16_t(*port);
    return e;
}

} // namespace

Status appendProcNetTcp(QByteArrayView text, std::vector<TcpRow> &out)
{
    qsizetype lineStart = 0;
    bool heading = true;
    while (lineStart < text.size()) {
        qsizetype lineEnd = text.indexOf('\n', lineStart);
        if (lineEnd < 0)
            lineEnd = text.size();
        const QByteArrayView line = text.sliced(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        if (heading) {
            heading = false;
            continue;
        }
        if (line.trimmed().isEmpty())
            continue;

        qsizetype at = 0;
        const QByteArrayView slot = nextField(line, at);
        const auto local = endpointFrom(nextField(line, at));
        const auto remote = endpointFrom(nextField(line, at));
        const auto state = hexWord(nextField(line, at));
        if (!slot.endsWith(':') || !local || !remote || !state || local->wordCount != remote->wordCount)
            return Error{EBADMSG, QStringLiteral("Malformed TCP table line: %1")
                                      .arg(QString::fromLatin1(line.trimmed().first(std::min<qsizetype>(80, line.trimmed().size()))))};
        TcpRow row;
        row.state = tcpStateFromLinux(int(*state));
        row.localPort = local->port;
        row.remotePort = remote->port;
        if (local->wordCount == 1) {
            row.localAddress = IpAddress(ntohl(local->words[0]));
            row.remoteAddress = IpAddress(ntohl(remote->words[0]));
        } else {
            row.localAddress = ipv6From(local->words);
            row.remoteAddress = ipv6From(remote->words);
        }
        out.push_back(row);
    }
    return ok();
}

} // namespace platform
