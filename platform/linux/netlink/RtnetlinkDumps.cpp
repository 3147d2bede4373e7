#include "platform/linux/netlink/RtnetlinkDumps.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>

namespace platform {

template <typename T, typename Append>
Result<std::vector<T>> RtnetlinkDumps::dump(std::uint16_t type, const QByteArray &request, Append append)
{
    if (!m_socket) {
        auto opened = NetlinkSocket::open(NETLINK_ROUTE);
        if (!opened)
            return opened.error();
        m_socket.emplace(std::move(opened).value());
    }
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
