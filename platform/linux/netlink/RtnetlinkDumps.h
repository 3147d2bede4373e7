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

private:
    template <typename T, typename Append>
    Result<std::vector<T>> dump(std::uint16_t type, const QByteArray &request, Append append);

    std::optional<NetlinkSocket> m_socket;
};

} // namespace platform
