#include "platform/linux/kernel/ProcProtocolStatistics.h"

#include "platform/linux/kernel/SnmpParser.h"

#include <fcntl.h>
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
    auto read = readWholeFile(folder + QStringLiteral("/sockstat"));
    if (!read)
        return read.error();
    QByteArray text = std::move(read).value();
    // IPv6 sockets are counted apart; the file is missing where IPv6 is off.
    if (auto text6 = readWholeFile(folder + QStringLiteral("/sockstat6")))
        text.append('\n').append(*text6);
    return std::pair{std::move(counters).value(), parseSockstat(text)};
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
    const TableCounter::Counts tables = m_tables.latest();
    s.numIf = tables.links;
    s.numAddr = tables.addresses;
    s.numRoutes = tables.routes;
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
