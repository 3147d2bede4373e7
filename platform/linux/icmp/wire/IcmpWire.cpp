#include "platform/linux/icmp/wire/IcmpWire.h"

#include "platform/EchoStatus.h"

#include <netinet/in.h>
#include <linux/errqueue.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <limits>
#include <vector>

namespace platform::wire {

namespace {

constexpr int TypeEchoReply = 0;
constexpr int TypeUnreachable = 3;
constexpr int TypeSourceQuench = 4;
constexpr int TypeRedirect = 5;
constexpr int TypeEchoRequest = 8;
constexpr int TypeTimeExceeded = 11;
constexpr int TypeParameterProblem = 12;

constexpr int Type6Unreachable = 1;
constexpr int Type6PacketTooBig = 2;
constexpr int Type6TimeExceeded = 3;
constexpr int Type6ParameterProblem = 4;
constexpr int Type6EchoRequest = 128;
constexpr int Type6EchoReply = 129;
constexpr size_t Ipv6HeaderSize = 40;

std::uint8_t byteAt(std::string_view b, size_t i) { return static_cast<std::uint8_t>(b[i]); }
std::uint16_t word(std::string_view b, size_t i) { return std::uint16_t(byteAt(b, i) << 8 | byteAt(b, i + 1)); }
std::uint32_t quad(std::string_view b, size_t i) { return std::uint32_t(word(b, i)) << 16 | word(b, i + 2); }

// Walks the ancillary data of one recvmsg. The bytes are copied into aligned storage first:
// headers are read in place. Every length is compared as a number against the bytes left, never
// turned into a pointer first, so a forged length cannot wrap past the end.
template <typename Visit>
void forEachControl(std::string_view control, Visit visit)
{
    // Far more than any recvmsg here asks for; also keeps the size arithmetic below from wrapping.
    if (control.size() < size_t(sizeof(cmsghdr)) || control.size() > 65536)
        return;
    const size_t total = size_t(control.size());
    std::vector<cmsghdr> storage((total + sizeof(cmsghdr) - 1) / sizeof(cmsghdr));
    std::memcpy(storage.data(), control.data(), total);
    const char *base = reinterpret_cast<const char *>(storage.data());
    size_t offset = 0;
    while (total - offset >= sizeof(cmsghdr)) {
        const auto *c = reinterpret_cast<const cmsghdr *>(base + offset);
        const size_t length = c->cmsg_len;
        if (length < CMSG_LEN(0) || length > total - offset)
            break;
        visit(*c, std::string_view(base + offset + CMSG_LEN(0), size_t(length - CMSG_LEN(0))));
        const size_t step = CMSG_ALIGN(length);    // no overflow: length <= total
        if (step >= total - offset)
            break;
        offset += step;
    }
}

// The IPv4 TTL (IP_TTL) or the IPv6 hop limit (IPV6_HOPLIMIT) of the received packet.
int ttlFromControl(std::string_view control)
{
    int ttl = 0;
    forEachControl(control, [&](const cmsghdr &c, std::string_view data) {
        const bool v4 = c.cmsg_level == SOL_IP && c.cmsg_type == IP_TTL;
        const bool v6 = c.cmsg_level == SOL_IPV6 && c.cmsg_type == IPV6_HOPLIMIT;
        if ((v4 || v6) && data.size() >= size_t(sizeof(int)))
            std::memcpy(&ttl, data.data(), sizeof(int));
    });
    return ttl;
}

std::int64_t receiveTimeFromControl(std::string_view control)
{
    std::int64_t ns = 0;
    forEachControl(control, [&](const cmsghdr &c, std::string_view data) {
        if (c.cmsg_level == SOL_SOCKET && c.cmsg_type == SCM_TIMESTAMPNS
            && data.size() >= size_t(sizeof(timespec))) {
            timespec at;
            std::memcpy(&at, data.data(), sizeof at);
            // No kernel sends a time outside these; forged bytes must not overflow the product.
            constexpr std::int64_t PerSecond = 1'000'000'000;
            if (at.tv_sec >= 0 && at.tv_sec < std::numeric_limits<std::int64_t>::max() / PerSecond - 1
                && at.tv_nsec >= 0 && at.tv_nsec < PerSecond)
                ns = std::int64_t(at.tv_sec) * PerSecond + at.tv_nsec;
        }
    });
    return ns;
}

} // namespace

std::uint16_t checksum(std::string_view bytes)
{
    std::uint32_t sum = 0;
    size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2)
        sum += word(bytes, i);
    if (i < bytes.size())
        sum += std::uint32_t(byteAt(bytes, i)) << 8;
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return std::uint16_t(~sum);
}

std::string buildEchoRequest(std::uint16_t identifier, std::uint16_t sequence, std::string_view data)
{
    std::string packet(HeaderSize, '\0');
    packet[0] = char(TypeEchoRequest);
    packet[4] = char(identifier >> 8);
    packet[5] = char(identifier & 0xff);
    packet[6] = char(sequence >> 8);
    packet[7] = char(sequence & 0xff);
    packet.append(data);
    const std::uint16_t sum = checksum(packet);
    packet[2] = char(sum >> 8);
    packet[3] = char(sum & 0xff);
    return packet;
}

std::string buildEchoRequest6(std::uint16_t identifier, std::uint16_t sequence, std::string_view data)
{
    std::string packet = buildEchoRequest(identifier, sequence, data);
    packet[0] = char(Type6EchoRequest);
    packet[2] = packet[3] = 0;
    return packet;
}

std::optional<int> statusForIcmp6(int type, int code)
{
    switch (type) {
    case Type6Unreachable:
        switch (code) {
        case 0: case 2: case 6:        // no route, beyond the source's scope, reject route
            return EchoDestNetUnreachable;
        case 4:
            return EchoDestPortUnreachable;
        default:                       // prohibited, address unreachable, source policy...
            return EchoDestHostUnreachable;
        }
    case Type6PacketTooBig:
        return EchoPacketTooBig;
    case Type6TimeExceeded:
        return code == 1 ? EchoTtlExpiredReassembly : EchoTtlExpiredTransit;
    case Type6ParameterProblem:
        return EchoParameterProblem;
    default:                           // informational messages, neighbour discovery, redirects
        return std::nullopt;
    }
}

std::optional<int> statusForIcmp(int type, int code)
{
    switch (type) {
    case TypeUnreachable:
        switch (code) {
        case 0: case 6: case 9: case 11:       // net unreachable, unknown, prohibited, for TOS
            return EchoDestNetUnreachable;
        case 2:
            return EchoDestProtocolUnreachable;
        case 3:
            return EchoDestPortUnreachable;
        case 4:                                 // fragmentation needed with DF set
            return EchoPacketTooBig;
        case 5:                                 // source route failed
            return EchoBadRoute;
        default:                                // host unreachable, unknown, isolated, prohibited...
            return EchoDestHostUnreachable;
        }
    case TypeTimeExceeded:
        return code == 1 ? EchoTtlExpiredReassembly : EchoTtlExpiredTransit;
    case TypeParameterProblem:
        return EchoParameterProblem;
    case TypeSourceQuench:
        return EchoSourceQuench;
    case TypeRedirect:       // advice about the route; the reply may still come
    default:
        return std::nullopt;
    }
}

int statusForErrno(int error)
{
    switch (error) {
    case ENETUNREACH:
    case ENETDOWN:
    case EAFNOSUPPORT:           // no IPv6 on this system: no way there
        return EchoDestNetUnreachable;
    case EHOSTUNREACH:
    case EHOSTDOWN:
        return EchoDestHostUnreachable;
    case ECONNREFUSED:
        return EchoDestPortUnreachable;
    case EMSGSIZE:
        return EchoPacketTooBig;
    case ENOBUFS:
    case ENOMEM:
    case EAGAIN:
        return EchoNoResources;
    case EACCES:                 // broadcast address without SO_BROADCAST
    case EADDRNOTAVAIL:
        return EchoBadDestination;
    case EINVAL:
        return EchoBadRequest;
    default:
        return EchoGeneralFailure;
    }
}

namespace {

// An error-queue entry of either family (IP_RECVERR, IPV6_RECVERR): the status and the
// offender's address from the extended error, the identifier and sequence from the quoted request
// header. The request's destination is the caller's to fill in.
std::optional<Answer> parseErrorQueueEntry(std::string_view payload, std::string_view control, bool v6)
{
    const int level = v6 ? SOL_IPV6 : SOL_IP;
    const int type = v6 ? IPV6_RECVERR : IP_RECVERR;
    const int icmpOrigin = v6 ? SO_EE_ORIGIN_ICMP6 : SO_EE_ORIGIN_ICMP;
    std::optional<Answer> answer;
    forEachControl(control, [&](const cmsghdr &c, std::string_view data) {
        if (c.cmsg_level != level || c.cmsg_type != type || data.size() < size_t(sizeof(sock_extended_err)))
            return;
        sock_extended_err ee;
        std::memcpy(&ee, data.data(), sizeof ee);
        std::optional<int> status;
        if (ee.ee_origin == icmpOrigin)
            status = v6 ? statusForIcmp6(ee.ee_type, ee.ee_code) : statusForIcmp(ee.ee_type, ee.ee_code);
        else if (ee.ee_origin == SO_EE_ORIGIN_LOCAL)
            status = statusForErrno(int(ee.ee_errno));
        if (!status)
            return;
        Answer a;
        a.status = *status;
        // The offender's sockaddr follows the extended error (SO_EE_OFFENDER).
        const std::string_view offender = data.substr(sizeof ee);
        if (v6 && offender.size() >= size_t(sizeof(sockaddr_in6))) {
            sockaddr_in6 from;
            std::memcpy(&from, offender.data(), sizeof from);
            if (from.sin6_family == AF_INET6) {
                std::memcpy(a.from6.bytes.data(), &from.sin6_addr, a.from6.bytes.size());
                a.from6.scope = from.sin6_scope_id;
            }
        } else if (!v6 && offender.size() >= size_t(sizeof(sockaddr_in))) {
            sockaddr_in from;
            std::memcpy(&from, offender.data(), sizeof from);
            if (from.sin_family == AF_INET)
                a.from = ntohl(from.sin_addr.s_addr);
        }
        answer = a;
    });
    // Without the quoted request header the error cannot be matched to a request.
    if (!answer || payload.size() < size_t(HeaderSize) || byteAt(payload, 0) != (v6 ? Type6EchoRequest : TypeEchoRequest))
        return std::nullopt;
    answer->identifier = word(payload, 4);
    answer->sequence = word(payload, 6);
    answer->ttl = ttlFromControl(control);
    answer->receivedNs = receiveTimeFromControl(control);
    return answer;
}

// An echo reply as a datagram socket gives it (the ICMP message alone, of either family), the
// sender's address left to the caller.
std::optional<Answer> parseDatagramEcho(std::string_view payload, std::string_view control, int replyType)
{
    if (payload.size() < size_t(HeaderSize) || byteAt(payload, 0) != replyType || byteAt(payload, 1) != 0)
        return std::nullopt;
    Answer a;
    a.identifier = word(payload, 4);
    a.sequence = word(payload, 6);
    a.status = EchoSuccess;
    a.dataSize = int(payload.size() - HeaderSize);
    a.ttl = ttlFromControl(control);
    a.receivedNs = receiveTimeFromControl(control);
    return a;
}

} // namespace

std::optional<Answer> parseDatagramReply(std::string_view payload, std::string_view control,
                                         std::uint32_t from)
{
    std::optional<Answer> a = parseDatagramEcho(payload, control, TypeEchoReply);
    if (a) {
        a->from = from;
        a->requestedAddress = from;
    }
    return a;
}

std::optional<Answer> parseErrorQueueMessage(std::string_view payload, std::string_view control,
                                             std::uint32_t destination)
{
    std::optional<Answer> answer = parseErrorQueueEntry(payload, control, false);
    if (answer)
        answer->requestedAddress = destination;
    return answer;
}

std::optional<Answer> parseRawPacket(std::string_view packet, std::string_view control)
{
    auto ipHeaderLength = [](std::string_view p) -> size_t {
        if (p.size() < 20 || (byteAt(p, 0) >> 4) != 4)
            return 0;
        const size_t ihl = (byteAt(p, 0) & 0x0f) * 4;
        return ihl >= 20 && p.size() >= ihl ? ihl : 0;
    };
    const size_t ihl = ipHeaderLength(packet);
    if (ihl == 0 || byteAt(packet, 9) != IPPROTO_ICMP)
        return std::nullopt;
    // The IP total length bounds the ICMP message (the buffer may hold padding).
    const size_t total = std::min<size_t>(word(packet, 2), packet.size());
    if (total < ihl + size_t(HeaderSize))
        return std::nullopt;
    const std::string_view icmp = packet.substr(ihl, total - ihl);

    Answer a;
    a.from = quad(packet, 12);
    a.ttl = byteAt(packet, 8);
    a.receivedNs = receiveTimeFromControl(control);
    const int type = byteAt(icmp, 0);
    if (type == TypeEchoReply) {
        if (byteAt(icmp, 1) != 0 || checksum(icmp) != 0)
            return std::nullopt;
        a.identifier = word(icmp, 4);
        a.sequence = word(icmp, 6);
        a.status = EchoSuccess;
        a.dataSize = int(icmp.size() - HeaderSize);
        a.requestedAddress = a.from;
        return a;
    }
    const std::optional<int> status = statusForIcmp(type, byteAt(icmp, 1));
    if (!status)
        return std::nullopt;
    // The error quotes the IP header of our request and at least 8 bytes after it.
    const std::string_view quoted = icmp.substr(HeaderSize);
    const size_t quotedIhl = ipHeaderLength(quoted);
    if (quotedIhl == 0 || byteAt(quoted, 9) != IPPROTO_ICMP || quoted.size() < quotedIhl + size_t(HeaderSize)
        || byteAt(quoted, quotedIhl) != TypeEchoRequest)
        return std::nullopt;
    a.identifier = word(quoted, quotedIhl + 4);
    a.sequence = word(quoted, quotedIhl + 6);
    a.requestedAddress = quad(quoted, 16);
    a.status = *status;
    return a;
}

std::optional<Answer> parseDatagramReply6(std::string_view payload, std::string_view control, const Address6 &from)
{
    std::optional<Answer> a = parseDatagramEcho(payload, control, Type6EchoReply);
    if (a) {
        a->from6 = from;
        a->requestedAddress6 = from;
    }
    return a;
}

std::optional<Answer> parseErrorQueueMessage6(std::string_view payload, std::string_view control,
                                              const Address6 &destination)
{
    std::optional<Answer> answer = parseErrorQueueEntry(payload, control, true);
    if (answer)
        answer->requestedAddress6 = destination;
    return answer;
}

std::optional<Answer> parseRawPacket6(std::string_view message, std::string_view control, const Address6 &from)
{
    if (message.size() < size_t(HeaderSize))
        return std::nullopt;
    Answer a;
    a.from6 = from;
    a.ttl = ttlFromControl(control);
    a.receivedNs = receiveTimeFromControl(control);
    const int type = byteAt(message, 0);
    if (type == Type6EchoReply) {
        if (byteAt(message, 1) != 0)
            return std::nullopt;
        a.identifier = word(message, 4);
        a.sequence = word(message, 6);
        a.status = EchoSuccess;
        a.dataSize = int(message.size() - HeaderSize);
        a.requestedAddress6 = from;
        return a;
    }
    const std::optional<int> status = statusForIcmp6(type, byteAt(message, 1));
    if (!status)
        return std::nullopt;
    // The error quotes as much of our request as fits: its IPv6 header, then (without extension
    // headers, which we never send) the echo request's header.
    const std::string_view quoted = message.substr(HeaderSize);
    if (quoted.size() < Ipv6HeaderSize + size_t(HeaderSize) || (byteAt(quoted, 0) >> 4) != 6
        || byteAt(quoted, 6) != IPPROTO_ICMPV6 || byteAt(quoted, Ipv6HeaderSize) != Type6EchoRequest)
        return std::nullopt;
    a.identifier = word(quoted, Ipv6HeaderSize + 4);
    a.sequence = word(quoted, Ipv6HeaderSize + 6);
    std::memcpy(a.requestedAddress6.bytes.data(), quoted.data() + 24, 16);
    // A link-local destination keeps the scope the answer came in on.
    a.requestedAddress6.scope = from.scope;
    a.status = *status;
    return a;
}

} // namespace platform::wire
