#include "platform/linux/kernel/SnmpParser.h"

#include <QList>

#include <cerrno>
#include <charconv>
#include <limits>

namespace platform {

namespace {

Error malformed(const QString &what)
{
    return Error{EBADMSG, QStringLiteral("Malformed /proc/net/snmp: %1").arg(what)};
}

// Decimal digits, with a minus sign for the kernel's signed fields. Unsigned values above 2^63 - 1
// wrap to negative: no counter gets there.
bool toInteger(QByteArrayView token, std::int64_t &out)
{
    const char *first = token.data();
    const char *last = first + token.size();
    if (token.startsWith('-')) {
        auto [end, ec] = std::from_chars(first, last, out);
        return ec == std::errc() && end == last;
    }
    std::uint64_t u = 0;
    auto [end, ec] = std::from_chars(first, last, u);
    out = std::int64_t(u);
    return ec == std::errc() && end == last;
}

QList<QByteArrayView> tokens(QByteArrayView text)
{
    QList<QByteArrayView> out;
    qsizetype at = 0;
    while (at < text.size()) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
            ++at;
        const qsizetype start = at;
        while (at < text.size() && text[at] != ' ' && text[at] != '\t')
            ++at;
        if (at > start)
            out.append(text.sliced(start, at - start));
    }
    return out;
}

std::int64_t get(const SnmpCounters &c, const char *name)
{
    return c.value(QByteArray::fromRawData(name, qsizetype(std::char_traits<char>::length(name))), 0);
}

IcmpCounters icmpDirection(const SnmpCounters &c, const QByteArray &prefix)
{
    const auto f = [&](const char *name) { return c.value(prefix + name, 0); };
    IcmpCounters d;
    d.msgs = f("Msgs");
    d.errors = f("Errors");
    d.destUnreachs = f("DestUnreachs");
    d.timeExcds = f("TimeExcds");
    d.parmProbs = f("ParmProbs");
    d.srcQuenchs = f("SrcQuenchs");
    d.redirects = f("Redirects");
    d.echos = f("Echos");
    d.echoReps = f("EchoReps");
    d.timestamps = f("Timestamps");
    d.timestampReps = f("TimestampReps");
    d.addrMasks = f("AddrMasks");
    d.addrMaskReps = f("AddrMaskReps");
    return d;
}

} // namespace

Result<SnmpCounters> parseSnmp(QByteArrayView text)
{
    SnmpCounters counters;
    QHash<QByteArray, QList<QByteArrayView>> names; // section -> names waiting for their values
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = text.indexOf('\n', at);
        if (end < 0)
            end = text.size();
        const QByteArrayView line = text.sliced(at, end - at).trimmed();
        at = end + 1;
        if (line.isEmpty())
            continue;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return malformed(QStringLiteral("a line without a section: \"%1\"").arg(QString::fromLatin1(line)));
        const QByteArray section = line.first(colon).toByteArray();
        const QList<QByteArrayView> fields = tokens(line.sliced(colon + 1));

        auto waiting = names.find(section);
        if (waiting == names.end()) {
            names.insert(section, fields);
            continue;
        }
        const QList<QByteArrayView> header = *waiting;
        names.erase(waiting);
        for (qsizetype i = 0; i < header.size() && i < fields.size(); ++i) {
            std::int64_t value = 0;
            if (!toInteger(fields[i], value))
                return malformed(QStringLiteral("%1 %2 is \"%3\", not a number")
                                     .arg(QString::fromLatin1(section), QString::fromLatin1(header[i]),
                                          QString::fromLatin1(fields[i])));
            counters.insert(section + header[i].toByteArray(), value);
        }
    }
    return counters;
}

SockstatCounts parseSockstat(QByteArrayView text)
{
    SockstatCounts counts;
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = text.indexOf('\n', at);
        if (end < 0)
            end = text.size();
        const QList<QByteArrayView> fields = tokens(text.sliced(at, end - at));
        at = end + 1;
        if (fields.isEmpty())
            continue;
        // "KEY value" pairs after the section.
        const auto value = [&fields](const char *key) -> std::int64_t {
            for (qsizetype i = 1; i + 1 < fields.size(); i += 2) {
                std::int64_t v = 0;
                if (fields[i] == key && toInteger(fields[i + 1], v))
                    return v;
            }
            return 0;
        };
        if (fields[0] == "TCP:") {
            counts.tcpInUse = value("inuse");
            counts.tcpTimeWait = value("tw");
        } else if (fields[0] == "UDP:") {
            counts.udpInUse = value("inuse");
        } else if (fields[0] == "TCP6:") {
            counts.tcp6InUse = value("inuse");
        }
    }
    return counts;
}

TcpStatistics tcpFromSnmp(const SnmpCounters &c, const SockstatCounts &sockets)
{
    TcpStatistics t;
    t.rtoAlgorithm = get(c, "TcpRtoAlgorithm");
    t.rtoMin = get(c, "TcpRtoMin");
    t.rtoMax = get(c, "TcpRtoMax");
    t.maxConn = get(c, "TcpMaxConn");
    t.activeOpens = get(c, "TcpActiveOpens");
    t.passiveOpens = get(c, "TcpPassiveOpens");
    t.attemptFails = get(c, "TcpAttemptFails");
    t.estabResets = get(c, "TcpEstabResets");
    t.currEstab = get(c, "TcpCurrEstab");
    t.inSegs = get(c, "TcpInSegs");
    t.outSegs = get(c, "TcpOutSegs");
    t.retransSegs = get(c, "TcpRetransSegs");
    t.inErrs = get(c, "TcpInErrs");
    t.outRsts = get(c, "TcpOutRsts");
    // The connection table lists listeners, connections and TIME-WAIT entries, of both families
    // as the counters above count both. A crafted file's huge counts saturate rather than overflow.
    std::int64_t sum = 0;
    for (const std::int64_t part : {sockets.tcpInUse, sockets.tcp6InUse, sockets.tcpTimeWait}) {
        if (__builtin_add_overflow(sum, part, &sum)) {
            sum = part < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
            break;
        }
    }
    t.numConns = sum;
    return t;
}

IpStatistics ipFromSnmp(const SnmpCounters &c)
{
    IpStatistics s;
    s.forwarding = get(c, "IpForwarding");
    s.defaultTtl = get(c, "IpDefaultTTL");
    s.inReceives = get(c, "IpInReceives");
    s.inHdrErrors = get(c, "IpInHdrErrors");
    s.inAddrErrors = get(c, "IpInAddrErrors");
    s.forwDatagrams = get(c, "IpForwDatagrams");
    s.inUnknownProtos = get(c, "IpInUnknownProtos");
    s.inDiscards = get(c, "IpInDiscards");
    s.inDelivers = get(c, "IpInDelivers");
    s.outRequests = get(c, "IpOutRequests");
    s.routingDiscards = 0; // Linux counts no routing entries discarded
    s.outDiscards = get(c, "IpOutDiscards");
    s.outNoRoutes = get(c, "IpOutNoRoutes");
    s.reasmTimeout = get(c, "IpReasmTimeout");
    s.reasmReqds = get(c, "IpReasmReqds");
    s.reasmOks = get(c, "IpReasmOKs");
    s.reasmFails = get(c, "IpReasmFails");
    s.fragOks = get(c, "IpFragOKs");
    s.fragFails = get(c, "IpFragFails");
    s.fragCreates = get(c, "IpFragCreates");
    return s;
}

UdpStatistics udpFromSnmp(const SnmpCounters &c, const SockstatCounts &sockets)
{
    UdpStatistics u;
    u.inDatagrams = get(c, "UdpInDatagrams");
    u.noPorts = get(c, "UdpNoPorts");
    u.inErrors = get(c, "UdpInErrors");
    u.outDatagrams = get(c, "UdpOutDatagrams");
    u.numAddrs = sockets.udpInUse;
    return u;
}

IcmpStatistics icmpFromSnmp(const SnmpCounters &c)
{
    return IcmpStatistics{icmpDirection(c, "IcmpIn"), icmpDirection(c, "IcmpOut")};
}

} // namespace platform
