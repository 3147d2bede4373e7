#include "tuner/apply/Links.h"

#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace apply {

namespace {

constexpr std::size_t Align(std::size_t n) { return (n + 3) & ~std::size_t(3); }

template <typename T>
T readAt(const std::uint8_t *p)
{
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

void parseLink(const std::uint8_t *message, std::size_t length, std::vector<Link> &out)
{
    const std::size_t header = Align(sizeof(nlmsghdr));
    if (length < header + sizeof(ifinfomsg))
        return;
    const auto info = readAt<ifinfomsg>(message + header);
    Link link;
    link.index = info.ifi_index;
    link.flags = info.ifi_flags;
    std::size_t at = header + Align(sizeof(ifinfomsg));
    while (at + sizeof(rtattr) <= length) {
        const auto attribute = readAt<rtattr>(message + at);
        if (attribute.rta_len < sizeof(rtattr) || attribute.rta_len > length - at)
            break;
        const std::uint8_t *payload = message + at + Align(sizeof(rtattr));
        const std::size_t payloadSize = attribute.rta_len - Align(sizeof(rtattr));
        const auto u32 = [&](int &field) {
            if (payloadSize >= sizeof(std::uint32_t))
                field = int(readAt<std::uint32_t>(payload) & 0x7fffffff);
        };
        switch (attribute.rta_type) {
        case IFLA_IFNAME:
            link.name.assign(reinterpret_cast<const char *>(payload), strnlen(reinterpret_cast<const char *>(payload), payloadSize));
            break;
        case IFLA_MTU: u32(link.mtu); break;
        case IFLA_MIN_MTU: u32(link.minMtu); break;
        case IFLA_MAX_MTU: u32(link.maxMtu); break;
        default: break;
        }
        at += Align(attribute.rta_len);
    }
    if (!link.name.empty())
        out.push_back(std::move(link));
}

struct DumpRequest {
    nlmsghdr header;
    ifinfomsg info;
};
struct MtuRequest {
    nlmsghdr header;
    ifinfomsg info;
    rtattr attribute;
    std::uint32_t mtu;
};

// A link request with its header filled in; `index` 0 for every link.
template <typename Request>
Request linkRequest(std::uint16_t type, std::uint16_t flags, std::uint32_t sequence, int index = 0)
{
    Request request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = type;
    request.header.nlmsg_flags = std::uint16_t(NLM_F_REQUEST | flags);
    request.header.nlmsg_seq = sequence;
    request.info.ifi_family = AF_UNSPEC;
    request.info.ifi_index = index;
    return request;
}

} // namespace

std::vector<Link> parseLinkDump(const std::uint8_t *data, std::size_t size)
{
    std::vector<Link> out;
    std::size_t at = 0;
    while (size - at >= sizeof(nlmsghdr)) {
        const auto header = readAt<nlmsghdr>(data + at);
        if (header.nlmsg_len < sizeof(nlmsghdr) || header.nlmsg_len > size - at)
            break;
        if (header.nlmsg_type == RTM_NEWLINK)
            parseLink(data + at, header.nlmsg_len, out);
        const std::size_t step = Align(header.nlmsg_len);
        if (step > size - at)
            break;
        at += step;
    }
    return out;
}

NetlinkLinks::NetlinkLinks() { m_fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE); }

NetlinkLinks::~NetlinkLinks()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::optional<std::vector<Link>> NetlinkLinks::links()
{
    if (m_fd < 0)
        return std::nullopt;
    const auto request = linkRequest<DumpRequest>(RTM_GETLINK, NLM_F_DUMP, ++m_sequence);
    if (::send(m_fd, &request, sizeof request, 0) != ssize_t(sizeof request))
        return std::nullopt;

    std::vector<std::uint8_t> messages;
    static thread_local std::uint8_t buffer[65536];
    while (true) {
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt;
        // Walk this datagram for the end of the dump or an error; keep the rest for the parser.
        std::size_t at = 0;
        bool done = false;
        while (std::size_t(n) - at >= sizeof(nlmsghdr)) {
            const auto header = readAt<nlmsghdr>(buffer + at);
            if (header.nlmsg_len < sizeof(nlmsghdr) || header.nlmsg_len > std::size_t(n) - at)
                return std::nullopt;
            if (header.nlmsg_seq == m_sequence) {
                if (header.nlmsg_type == NLMSG_ERROR)
                    return std::nullopt;
                if (header.nlmsg_type == NLMSG_DONE)
                    done = true;
                else
                    messages.insert(messages.end(), buffer + at,
                                    buffer + at + std::min(Align(header.nlmsg_len), std::size_t(n) - at));
            }
            if (Align(header.nlmsg_len) >= std::size_t(n) - at)
                break;
            at += Align(header.nlmsg_len);
        }
        if (done)
            return parseLinkDump(messages.data(), messages.size());
    }
}

int NetlinkLinks::setMtu(int index, int mtu)
{
    if (m_fd < 0)
        return EBADF;
    auto request = linkRequest<MtuRequest>(RTM_NEWLINK, NLM_F_ACK, ++m_sequence, index);
    request.attribute.rta_type = IFLA_MTU;
    request.attribute.rta_len = RTA_LENGTH(sizeof(std::uint32_t));
    request.mtu = std::uint32_t(mtu);
    if (::send(m_fd, &request, sizeof request, 0) != ssize_t(sizeof request))
        return errno ? errno : EIO;

    std::uint8_t buffer[4096];
    while (true) {
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        std::size_t at = 0;
        while (std::size_t(n) - at >= sizeof(nlmsghdr)) {
            const auto header = readAt<nlmsghdr>(buffer + at);
            if (header.nlmsg_len < sizeof(nlmsghdr) || header.nlmsg_len > std::size_t(n) - at)
                return EIO;
            if (header.nlmsg_seq == m_sequence && header.nlmsg_type == NLMSG_ERROR &&
                header.nlmsg_len >= NLMSG_LENGTH(sizeof(nlmsgerr)))
                return -readAt<nlmsgerr>(buffer + at + Align(sizeof(nlmsghdr))).error;
            if (Align(header.nlmsg_len) >= std::size_t(n) - at)
                break;
            at += Align(header.nlmsg_len);
        }
    }
}

} // namespace apply
