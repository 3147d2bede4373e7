#include "platform/linux/netlink/RtnetlinkParser.h"

#include <linux/if.h>
#include <linux/if_arp.h>
#include <linux/if_addr.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <limits>

namespace platform {

namespace {

using netlink::load;
using netlink::malformed;
using netlink::forEachAttribute;
using netlink::forEachMessage;

QString textOf(QByteArrayView payload)
{
    // Up to the first NUL, never past the attribute: the kernel pads and terminates, a sample may not.
    const auto nul = payload.indexOf('\0');
    return QString::fromUtf8(nul < 0 ? payload : payload.first(nul));
}

LinkCounters countersFrom(int index, QByteArrayView payload)
{
    // Older kernels send a shorter structure, newer ones a longer one: a field the payload does not
    // reach reads as 0. Only the fields used are read.
    const auto field = [payload](std::size_t offset) -> std::uint64_t {
        return offset + sizeof(std::uint64_t) <= std::size_t(payload.size())
                   ? load<std::uint64_t>(payload.data() + offset)
                   : 0;
    };
    LinkCounters c;
    c.index = index;
    c.rxPackets = field(offsetof(rtnl_link_stats64, rx_packets));
    c.txPackets = field(offsetof(rtnl_link_stats64, tx_packets));
    c.rxBytes = field(offsetof(rtnl_link_stats64, rx_bytes));
    c.txBytes = field(offsetof(rtnl_link_stats64, tx_bytes));
    c.rxErrors = field(offsetof(rtnl_link_stats64, rx_errors));
    c.txErrors = field(offsetof(rtnl_link_stats64, tx_errors));
    c.rxDropped = field(offsetof(rtnl_link_stats64, rx_dropped));
    c.txDropped = field(offsetof(rtnl_link_stats64, tx_dropped));
    c.multicast = field(offsetof(rtnl_link_stats64, multicast));
    c.rxNoHandler = field(offsetof(rtnl_link_stats64, rx_nohandler));
    return c;
}

// The counters up to and including `multicast` are what every kernel with 64-bit stats sends.
constexpr std::size_t minimumStatsSize = offsetof(rtnl_link_stats64, multicast) + sizeof(__u64);

} // namespace

Result<DumpProgress> appendLinkMessages(QByteArrayView bytes, std::vector<LinkAttributes> &out)
{
    return forEachMessage(bytes, RTM_NEWLINK, [&out](const nlmsghdr &, QByteArrayView payload)
                                                  -> const char * {
        if (payload.size() < qsizetype(sizeof(ifinfomsg)))
            return "truncated link header";
        const auto ifi = load<ifinfomsg>(payload.data());
        LinkAttributes link;
        link.index = ifi.ifi_index;
        link.arphrdType = ifi.ifi_type;
        link.flags = ifi.ifi_flags;
        const char *problem = nullptr;
        const bool wellFormed = forEachAttribute(
            payload.sliced(std::min<qsizetype>(NLMSG_ALIGN(sizeof(ifinfomsg)), payload.size())),
            [&](unsigned type, QByteArrayView value) {
                switch (type) {
                case IFLA_IFNAME: link.name = textOf(value); break;
                case IFLA_IFALIAS: link.alias = textOf(value); break;
                case IFLA_ADDRESS: link.address = value.toByteArray(); break;
                case IFLA_MTU:
                    if (value.size() < 4) problem = "short MTU";
                    else link.mtu = int(load<std::uint32_t>(value.data()));
                    break;
                case IFLA_OPERSTATE:
                    if (value.size() < 1) problem = "short operational state";
                    else link.operState = static_cast<unsigned char>(value[0]);
                    break;
                case IFLA_STATS64:
                    if (value.size() < qsizetype(minimumStatsSize)) problem = "short statistics";
                    else {
                        link.counters = countersFrom(link.index, value);
                        link.hasCounters = true;
                    }
                    break;
                default: break;
                }
            });
        if (!wellFormed)
            return "attribute length out of range";
        if (problem)
            return problem;
        link.counters.index = link.index;
        out.push_back(std::move(link));
        return nullptr;
    });
}

Result<DumpProgress> appendStatsMessages(QByteArrayView bytes, std::vector<LinkCounters> &out)
{
    return forEachMessage(bytes, RTM_NEWSTATS, [&out](const nlmsghdr &, QByteArrayView payload)
                                                   -> const char * {
        if (payload.size() < qsizetype(sizeof(if_stats_msg)))
            return "truncated statistics header";
        const auto ism = load<if_stats_msg>(payload.data());
        const char *problem = nullptr;
        bool found = false;
        LinkCounters counters;
        const bool wellFormed = forEachAttribute(
            payload.sliced(std::min<qsizetype>(NLMSG_ALIGN(sizeof(if_stats_msg)), payload.size())),
            [&](unsigned type, QByteArrayView value) {
                if (type != IFLA_STATS_LINK_64)
                    return;
                if (value.size() < qsizetype(minimumStatsSize)) {
                    problem = "short statistics";
                    return;
                }
                counters = countersFrom(int(ism.ifindex), value);
                found = true;
            });
        if (!wellFormed)
            return "attribute length out of range";
        if (problem)
            return problem;
        if (!found)
            return "statistics message without 64-bit link counters";
        out.push_back(counters);
        return nullptr;
    });
}

Result<std::vector<LinkAttributes>> parseLinkMessages(QByteArrayView bytes)
{
    std::vector<LinkAttributes> links;
    auto progress = appendLinkMessages(bytes, links);
    if (!progress)
        return progress.error();
    return links;
}

Result<std::vector<LinkCounters>> parseStatsMessages(QByteArrayView bytes)
{
    std::vector<LinkCounters> counters;
    auto progress = appendStatsMessages(bytes, counters);
    if (!progress)
        return progress.error();
    return counters;
}

QByteArray linkDumpRequest(bool withCounters)
{
    QByteArray request(NLMSG_ALIGN(sizeof(ifinfomsg)) + RTA_SPACE(sizeof(std::uint32_t)), '\0');
    ifinfomsg ifi{};
    ifi.ifi_family = AF_UNSPEC;
    std::memcpy(request.data(), &ifi, sizeof ifi);
    rtattr rta{};
    rta.rta_type = IFLA_EXT_MASK;
    rta.rta_len = RTA_LENGTH(sizeof(std::uint32_t));
    // Counters make the link dump several times larger; leave them out when the statistics dump
    // provides them.
    const std::uint32_t mask = withCounters ? 0 : RTEXT_FILTER_SKIP_STATS;
    std::memcpy(request.data() + NLMSG_ALIGN(sizeof(ifinfomsg)), &rta, sizeof rta);
    std::memcpy(request.data() + NLMSG_ALIGN(sizeof(ifinfomsg)) + RTA_LENGTH(0), &mask, sizeof mask);
    return request;
}

QByteArray statsDumpRequest()
{
    if_stats_msg ism{};
    ism.family = AF_UNSPEC;
    ism.filter_mask = IFLA_STATS_FILTER_BIT(IFLA_STATS_LINK_64);
    return QByteArray(reinterpret_cast<const char *>(&ism), sizeof ism);
}

int interfaceTypeFromArphrd(unsigned arphrdType)
{
    switch (arphrdType) {
    case ARPHRD_ETHER: return IfTypeEthernet;
    case ARPHRD_IEEE802_TR: return IfTypeTokenRing;
    case ARPHRD_FDDI: return IfTypeFddi;
    case ARPHRD_PPP: return IfTypePpp;
    case ARPHRD_LOOPBACK: return IfTypeLoopback;
    case ARPHRD_SLIP:
    case ARPHRD_CSLIP:
    case ARPHRD_SLIP6:
    case ARPHRD_CSLIP6: return IfTypeSlip;
    default: return IfTypeOther;
    }
}

int adminStatusFromFlags(unsigned flags)
{
    return (flags & IFF_UP) ? AdminUp : AdminDown;
}

int operStatusFromLink(unsigned flags, int operState)
{
    if (!(flags & IFF_UP))
        return OperNonOperational;
    switch (operState) {
    case IF_OPER_UP: return OperOperational;
    case IF_OPER_UNKNOWN: return (flags & IFF_RUNNING) ? OperOperational : OperUnreachable;
    case IF_OPER_DOWN:
    case IF_OPER_LOWERLAYERDOWN: return OperDisconnected;
    case IF_OPER_DORMANT:
    case IF_OPER_TESTING: return OperConnecting;
    case IF_OPER_NOTPRESENT: return OperNonOperational;
    default: return OperUnreachable;
    }
}

InterfaceRow rowFromLink(const LinkAttributes &link)
{
    InterfaceRow row;
    row.index = link.index;
    row.type = interfaceTypeFromArphrd(link.arphrdType);
    row.mtu = link.mtu;
    row.physicalAddress = link.address;
    row.adminStatus = adminStatusFromFlags(link.flags);
    row.operStatus = operStatusFromLink(link.flags, link.operState);
    row.name = link.name;
    row.description = link.alias.isEmpty() ? link.name : link.alias;
    return row;
}

void putCounters(InterfaceRow &row, const LinkCounters &c)
{
    row.inOctets = c.rxBytes;
    row.inNonUnicastPackets = c.multicast;
    row.inUnicastPackets = c.rxPackets > c.multicast ? c.rxPackets - c.multicast : 0;
    row.inDiscards = c.rxDropped;
    row.inErrors = c.rxErrors;
    row.inUnknownProtocols = c.rxNoHandler;
    row.outOctets = c.txBytes;
    row.outUnicastPackets = c.txPackets;
    row.outNonUnicastPackets = 0;
    row.outDiscards = c.txDropped;
    row.outErrors = c.txErrors;
    row.outQueueLength = 0;
}

Result<DumpProgress> appendAddressMessages(QByteArrayView bytes, std::vector<AddressAttributes> &out)
{
    return forEachMessage(bytes, RTM_NEWADDR, [&out](const nlmsghdr &, QByteArrayView payload)
                                                  -> const char * {
        if (payload.size() < qsizetype(sizeof(ifaddrmsg)))
            return "truncated address header";
        const auto ifa = load<ifaddrmsg>(payload.data());
        AddressAttributes a;
        a.index = int(ifa.ifa_index);
        a.family = ifa.ifa_family;
        a.prefixLength = ifa.ifa_prefixlen;
        a.flags = ifa.ifa_flags;
        QByteArray local;
        const char *problem = nullptr;
        const bool wellFormed = forEachAttribute(
            payload.sliced(std::min<qsizetype>(NLMSG_ALIGN(sizeof(ifaddrmsg)), payload.size())),
            [&](unsigned type, QByteArrayView value) {
                switch (type) {
                case IFA_ADDRESS: a.address = value.toByteArray(); break;
                case IFA_LOCAL: local = value.toByteArray(); break;
                case IFA_FLAGS:
                    if (value.size() < 4) problem = "short address flags";
                    else a.flags = load<std::uint32_t>(value.data());
                    break;
                case IFA_CACHEINFO:
                    if (value.size() < qsizetype(sizeof(ifa_cacheinfo))) problem = "short address lifetimes";
                    else {
                        const auto ci = load<ifa_cacheinfo>(value.data());
                        a.hasCacheInfo = true;
                        a.validSeconds = ci.ifa_valid;
                        a.updatedCentiseconds = ci.tstamp;
                    }
                    break;
                default: break;
                }
            });
        if (!wellFormed)
            return "attribute length out of range";
        if (problem)
            return problem;
        // On point-to-point links IFA_ADDRESS is the peer's; IFA_LOCAL is ours.
        if (!local.isEmpty())
            a.address = local;
        out.push_back(std::move(a));
        return nullptr;
    });
}

Result<DumpProgress> appendRouteMessages(QByteArrayView bytes, std::vector<RouteAttributes> &out)
{
    return forEachMessage(bytes, RTM_NEWROUTE, [&out](const nlmsghdr &, QByteArrayView payload)
                                                   -> const char * {
        if (payload.size() < qsizetype(sizeof(rtmsg)))
            return "truncated route header";
        const auto rtm = load<rtmsg>(payload.data());
        RouteAttributes r;
        r.family = rtm.rtm_family;
        r.table = rtm.rtm_table;
        r.destinationLength = rtm.rtm_dst_len;
        r.type = rtm.rtm_type;
        const char *problem = nullptr;
        const bool wellFormed = forEachAttribute(
            payload.sliced(std::min<qsizetype>(NLMSG_ALIGN(sizeof(rtmsg)), payload.size())),
            [&](unsigned type, QByteArrayView value) {
                switch (type) {
                case RTA_TABLE:
                    if (value.size() < 4) problem = "short route table";
                    else r.table = int(load<std::uint32_t>(value.data()));
                    break;
                case RTA_GATEWAY: r.gateway = value.toByteArray(); break;
                case RTA_OIF:
                    if (value.size() < 4) problem = "short output interface";
                    else r.outIndex = int(load<std::uint32_t>(value.data()));
                    break;
                case RTA_MULTIPATH: {
                    qsizetype at = 0;
                    while (value.size() - at >= qsizetype(sizeof(rtnexthop))) {
                        const auto hop = load<rtnexthop>(value.data() + at);
                        if (hop.rtnh_len < sizeof(rtnexthop) || hop.rtnh_len > value.size() - at) {
                            problem = "next hop length out of range";
                            return;
                        }
                        QByteArray gateway;
                        forEachAttribute(value.sliced(at + RTNH_LENGTH(0), hop.rtnh_len - RTNH_LENGTH(0)),
                                         [&](unsigned hopType, QByteArrayView hopValue) {
                                             if (hopType == RTA_GATEWAY)
                                                 gateway = hopValue.toByteArray();
                                         });
                        r.hops.emplace_back(hop.rtnh_ifindex, gateway);
                        at += RTNH_ALIGN(hop.rtnh_len);
                    }
                    break;
                }
                default: break;
                }
            });
        if (!wellFormed)
            return "attribute length out of range";
        if (problem)
            return problem;
        out.push_back(std::move(r));
        return nullptr;
    });
}

Result<DumpProgress> countMessages(QByteArrayView bytes, std::uint16_t type, std::int64_t &count)
{
    return forEachMessage(bytes, type, [&count](const nlmsghdr &, QByteArrayView) -> const char * {
        ++count;
        return nullptr;
    });
}

Result<DumpProgress> countRouteMessages(QByteArrayView bytes, int table, std::int64_t &count)
{
    return forEachMessage(bytes, RTM_NEWROUTE, [&count, table](const nlmsghdr &, QByteArrayView payload)
                                                   -> const char * {
        if (payload.size() < qsizetype(sizeof(rtmsg)))
            return "truncated route header";
        int routeTable = load<rtmsg>(payload.data()).rtm_table;
        bool shortTable = false;
        const bool wellFormed = forEachAttribute(
            payload.sliced(std::min<qsizetype>(NLMSG_ALIGN(sizeof(rtmsg)), payload.size())),
            [&](unsigned type, QByteArrayView value) {
                if (type != RTA_TABLE)
                    return;
                if (value.size() < 4)
                    shortTable = true;
                else
                    routeTable = int(load<std::uint32_t>(value.data()));
            });
        if (!wellFormed)
            return "attribute length out of range";
        if (shortTable)
            return "short route table";
        count += routeTable == table;
        return nullptr;
    });
}

QByteArray addressDumpRequest(int family)
{
    ifaddrmsg ifa{};
    ifa.ifa_family = static_cast<unsigned char>(family);
    return QByteArray(reinterpret_cast<const char *>(&ifa), sizeof ifa);
}

QByteArray routeDumpRequest(int family)
{
    rtmsg rtm{};
    rtm.rtm_family = static_cast<unsigned char>(family);
    return QByteArray(reinterpret_cast<const char *>(&rtm), sizeof rtm);
}

} // namespace platform
