#include "platform/linux/kernel/ProcProtocolStatistics.h"

#include "platform/linux/kernel/SnmpParser.h"

#include <fcntl.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace platform {

Result<QByteArray> readWholeFile(const QString &path)
{
    const QByteArray name = path.toLocal8Bit();
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Error{errno, QStringLiteral("Cannot read %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)))};
    QByteArray out;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            return Error{err, QStringLiteral("Cannot read %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(err)))};
        }
        if (n == 0)
            break;
        out.append(buffer, n);
    }
    ::close(fd);
    return out;
}

namespace {

Result<SnmpCounters> readSnmp(const QString &folder)
{
    auto text = readWholeFile(folder + QStringLiteral("/snmp"));
    if (!text)
        return text.error();
    return parseSnmp(*text);
}

Result<std::pair<SnmpCounters, SockstatCounts>> readSnmpAndSockstat(const QString &folder)
{
    auto counters = readSnmp(folder);
    if (!counters)
        return counters.error();
    auto text = readWholeFile(folder + QStringLiteral("/sockstat"));
    if (!text)
        return text.error();
    return std::pair{std::move(counters).value(), parseSockstat(*text)};
}

} // namespace

ProcProtocolStatistics::ProcProtocolStatistics(QString folder) : m_folder(std::move(folder)) {}

Result<TcpStatistics> ProcProtocolStatistics::tcp()
{
    auto both = readSnmpAndSockstat(m_folder);
    if (!both)
        return both.error();
    return tcpFromSnmp(both->first, both->second);
}

Result<IpStatistics> ProcProtocolStatistics::ip()
{
    auto counters = readSnmp(m_folder);
    if (!counters)
        return counters.error();
    IpStatistics s = ipFromSnmp(*counters);
    // The counts come from the kernel's tables; one that cannot be read shows 0.
    if (auto links = m_dumps.links())
        s.numIf = std::int64_t(links->size());
    if (auto addresses = m_dumps.addresses(AF_INET))
        s.numAddr = std::int64_t(addresses->size());
    if (auto routes = m_dumps.routes(AF_INET)) {
        for (const RouteAttributes &r : *routes)
            s.numRoutes += r.table == RT_TABLE_MAIN;
    }
    return s;
}

Result<UdpStatistics> ProcProtocolStatistics::udp()
{
    auto both = readSnmpAndSockstat(m_folder);
    if (!both)
        return both.error();
    return udpFromSnmp(both->first, both->second);
}

Result<IcmpStatistics> ProcProtocolStatistics::icmp()
{
    auto counters = readSnmp(m_folder);
    if (!counters)
        return counters.error();
    return icmpFromSnmp(*counters);
}

} // namespace platform
