#include "platform/linux/netlink/RtnetlinkDumps.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>

namespace platform {

Status RtnetlinkDumps::open()
{
    if (m_socket)
        return ok();
    auto opened = NetlinkSocket::open(NETLINK_ROUTE);
    if (!opened)
        return opened.error();
    m_socket.emplace(std::move(opened).value());
    return ok();
}

template <typename Count>
Result<std::int64_t> RtnetlinkDumps::count(std::uint16_t type, const QByteArray &request, Count counter)
{
    if (const Status opened = open(); !opened)
        return opened.error();
    std::int64_t n = 0;
    const Status done = m_socket->dump(type, request, [&](QByteArrayView chunk) { return counter(chunk, n); });
    if (!done) {
        m_socket.reset(); // a half-read reply must not reach the next dump
        return done.error();
    }
    return n;
}

Result<std::int64_t> RtnetlinkDumps::countLinks()
{
    return count(RTM_GETLINK, linkDumpRequest(false),
                 [](QByteArrayView chunk, std::int64_t &n) { return countMessages(chunk, RTM_NEWLINK, n); });
}

Result<std::int64_t> RtnetlinkDumps::countAddresses(int family)
{
    return count(RTM_GETADDR, addressDumpRequest(family),
                 [](QByteArrayView chunk, std::int64_t &n) { return countMessages(chunk, RTM_NEWADDR, n); });
}

Result<std::int64_t> RtnetlinkDumps::countRoutes(int family, int table)
{
    return count(RTM_GETROUTE, routeDumpRequest(family),
                 [table](QByteArrayView chunk, std::int64_t &n) { return countRouteMessages(chunk, table, n); });
}

template <typename T, typename Append>
Result<std::vector<T>> RtnetlinkDumps::dump(std::uint16_t type, const QByteArray &request, Append append)
{
    if (const Status opened = open(); !opened)
        return opened.error();
    std::vector<T> out;
    const Status done = m_socket->dump(type, request, [&](QByteArrayView chunk) { return append(chunk, out); });
    if (!done) {
        m_socket.reset(); // a half-read reply must not reach the next dump
        return done.error();
    }
    return out;
}

Result<std::vector<LinkAttributes>> RtnetlinkDumps::links()
{
    return dump<LinkAttributes>(RTM_GETLINK, linkDumpRequest(false), appendLinkMessages);
}

Result<std::vector<AddressAttributes>> RtnetlinkDumps::addresses(int family)
{
    return dump<AddressAttributes>(RTM_GETADDR, addressDumpRequest(family), appendAddressMessages);
}

Result<std::vector<RouteAttributes>> RtnetlinkDumps::routes(int family)
{
    return dump<RouteAttributes>(RTM_GETROUTE, routeDumpRequest(family), appendRouteMessages);
}

} // namespace platform
