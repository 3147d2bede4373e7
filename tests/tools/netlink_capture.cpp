// Records the raw reply of one rtnetlink dump, every datagram as the kernel sent it, one after the
// other, for the parser tests in tests/data/netlink/. Dumps the current thread's network namespace:
// run it under `ip netns exec` for another one.
//
//   netlink_capture link|stats FILE

#include "platform/linux/NetlinkSocket.h"
#include "platform/linux/RtnetlinkParser.h"

#include <QFile>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "link") != 0 && std::strcmp(argv[1], "stats") != 0)) {
        std::fprintf(stderr, "usage: %s link|stats FILE\n", argv[0]);
        return 2;
    }
    const bool links = std::strcmp(argv[1], "link") == 0;
    auto socket = platform::NetlinkSocket::open(NETLINK_ROUTE);
    if (!socket) {
        std::fprintf(stderr, "%s\n", qPrintable(socket.error().message));
        return 1;
    }
    QByteArray recorded;
    const auto status = socket.value().dump(
        links ? RTM_GETLINK : RTM_GETSTATS,
        links ? platform::linkDumpRequest(true) : platform::statsDumpRequest(),
        [&](QByteArrayView chunk) {
            recorded.append(chunk);
            // Only to find the end: a dump the parser rejects is recorded all the same.
            std::vector<platform::LinkAttributes> ignoredLinks;
            std::vector<platform::LinkCounters> ignoredCounters;
            return links ? platform::appendLinkMessages(chunk, ignoredLinks)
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
