#pragma once

#include "platform/Result.h"
#include "platform/linux/netlink/NetlinkSocket.h"
#include "platform/linux/netlink/RtnetlinkParser.h"

#include <optional>
#include <vector>

namespace platform {

// Whole rtnetlink dumps of links, addresses and routes over one socket, opened on the first dump
// in the network namespace of the calling thread and kept. Not thread-safe.
class RtnetlinkDumps {
public:
    Result<std::vector<LinkAttributes>> links(); // without counters
    Result<std::vector<AddressAttributes>> addresses(int family);
    Result<std::vector<RouteAttributes>> routes(int family);

    // The same tables counted, without building their rows: links, addresses of a family, and
    // routes of a family in one routing table.
    Result<std::int64_t> countLinks();
    Result<std::int64_t> countAddresses(int family);
    Result<std::int64_t> countRoutes(int family, int table);

    // Opens the socket now, in the calling thread's namespace; later dumps, from any one thread,
    // read that namespace.
    Status open();

private:
    template <typename T, typename Append>
    Result<std::vector<T>> dump(std::uint16_t type, const QByteArray &request, Append append);
    template <typename Count>
    Result<std::int64_t> count(std::uint16_t type, const QByteArray &request, Count counter);

    std::optional<NetlinkSocket> m_socket;
};

} // namespace platform
