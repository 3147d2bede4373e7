// Records the raw reply of one netlink dump, every datagram as the kernel sent it, one after the
// other, for the parser tests in tests/data/: the links or their statistics (rtnetlink), or the TCP
// sockets of one address family (sock_diag). Dumps the current thread's network namespace: run it
// under `ip netns exec` for another one.
//
//   netlink_capture link|stats|tcp4|tcp4-all|tcp6 FILE

#include "platform/linux/netlink/NetlinkSocket.h"
#include "platform/linux/netlink/RtnetlinkParser.h"
#include "platform/linux/netlink/TcpTableParser.h"

#include <QFile>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <sys/socket.h>

#include <cstdio>
#include <linux/inet_diag.h>

#include <cstddef>
#include <cstring>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s link|stats|tcp4|tcp4-all|tcp6 FILE\n", argv[0]);
        return 2;
    }
    const std::string what = argv[1];
    const bool links = what == "link";
    const bool tcp = what == "tcp4" || what == "tcp4-all" || what == "tcp6";
    QByteArray tcpRequest = platform::tcpDiagRequest(what == "tcp6" ? AF_INET6 : AF_INET);
    if (what == "tcp4-all") {   // every state, the bound-only sockets of kernels from 6.7 too
        const std::uint32_t all = ~0u;
        std::memcpy(tcpRequest.data() + offsetof(inet_diag_req_v2, idiag_states), &all, sizeof all);
    }
    if (!links && !tcp && what != "stats") {
        std::fprintf(stderr, "usage: %s link|stats|tcp4|tcp4-all|tcp6 FILE\n", argv[0]);
        return 2;
    }
    auto socket = platform::NetlinkSocket::open(tcp ? NETLINK_SOCK_DIAG : NETLINK_ROUTE);
    if (!socket) {
        std::fprintf(stderr, "%s\n", qPrintable(socket.error().message));
        return 1;
    }
    QByteArray recorded;
    const auto status = socket.value().dump(
        tcp ? SOCK_DIAG_BY_FAMILY : links ? RTM_GETLINK : RTM_GETSTATS,
        tcp     ? tcpRequest
        : links ? platform::linkDumpRequest(true)
                : platform::statsDumpRequest(),
        [&](QByteArrayView chunk) {
            recorded.append(chunk);
            // Only to find the end: a dump the parser rejects is recorded all the same.
            std::vector<platform::LinkAttributes> ignoredLinks;
            std::vector<platform::LinkCounters> ignoredCounters;
            std::vector<platform::DiagSocket> ignoredSockets;
            return tcp     ? platform::appendTcpDiagMessages(chunk, ignoredSockets)
                   : links ? platform::appendLinkMessages(chunk, ignoredLinks)
                           : platform::appendStatsMessages(chunk, ignoredCounters);
        });
    if (!status) {
        std::fprintf(stderr, "%s\n", qPrintable(status.error().message));
        return 1;
    }
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly) || out.write(recorded) != recorded.size()) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
