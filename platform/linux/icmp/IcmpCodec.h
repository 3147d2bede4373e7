#pragma once

#include "platform/IpAddress.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>

// Pure functions over ICMP and ICMPv6 bytes: building echo requests and reading what comes back on
// a datagram socket (normal and error queue) or a raw socket. No I/O here, so every case can be
// fed from built packets. The family of an address given decides which of the two is read.
namespace platform::icmp {

constexpr int HeaderSize = 8;        // type, code, checksum, identifier, sequence
constexpr int MaxEchoData = 65500;   // largest echo data accepted (fits one IPv4 datagram)

// One outcome for one of our requests, read from a received message.
struct Answer {
    std::uint16_t identifier = 0;
    std::uint16_t sequence = 0;
    int status = 0;                  // EchoStatus number
    IpAddress from;                  // who answered
    int dataSize = 0;                // echo data bytes in a reply; 0 for errors
    int ttl = 0;                     // time-to-live (hop limit) of the answering packet; 0 when unknown
    // The destination of the request this answers: the source of an echo reply, the destination
    // quoted in an error. An answer counts only when it names the address the request went to.
    IpAddress requestedAddress;
    // When the kernel received the answer (SO_TIMESTAMPNS, real-time clock, nanoseconds since
    // the epoch); 0 when the ancillary data carried no time.
    std::int64_t receivedNs = 0;
};

// Internet checksum (RFC 1071) of the bytes.
std::uint16_t checksum(QByteArrayView bytes);

// An echo request (type 8) with the checksum filled in. The kernel replaces the identifier and
// the checksum on a datagram ICMP socket; a raw socket sends the bytes as they are.
QByteArray buildEchoRequest(std::uint16_t identifier, std::uint16_t sequence, QByteArrayView data);
// An ICMPv6 echo request (type 128). Its checksum covers the IPv6 addresses, so the kernel
// computes it on both kinds of socket; it is left 0 here.
QByteArray buildEchoRequest6(std::uint16_t identifier, std::uint16_t sequence, QByteArrayView data);

// Status number for an ICMP error type and code; nothing for messages that do not end a request
// (redirects, and types that are no error of an echo).
std::optional<int> statusForIcmp(int type, int code);
// The same for ICMPv6: destination unreachable (1), packet too big (2), time exceeded (3) and
// parameter problem (4) map onto the numbers their ICMP counterparts have.
std::optional<int> statusForIcmp6(int type, int code);

// Status number for an errno from a send or a local error-queue entry.
int statusForErrno(int error);

// Datagram socket, normal queue: payload starts at the ICMP (ICMPv6 when `from` is IPv6) header,
// no IP header. control is the ancillary data of the same recvmsg (for the IP_TTL of IP_RECVTTL,
// or the IPV6_HOPLIMIT of IPV6_RECVHOPLIMIT). Echo replies only.
std::optional<Answer> parseDatagramReply(QByteArrayView payload, QByteArrayView control, IpAddress from);

// Datagram socket, error queue (IP_RECVERR, IPV6_RECVERR): control holds the sock_extended_err
// with the offender's address; payload is the header of our request as the error quoted it;
// destination is the address the quoted request went to (the recvmsg source address).
std::optional<Answer> parseErrorQueueMessage(QByteArrayView payload, QByteArrayView control,
                                             IpAddress destination);

// Raw socket: packet starts at the IP header. An echo reply, or an ICMP error quoting one of our
// echo requests (the identifier, sequence and destination then come from the quoted headers).
// control is the ancillary data of the same recvmsg (for the receive time).
std::optional<Answer> parseRawPacket(QByteArrayView packet, QByteArrayView control = {});

// Raw ICMPv6 socket: the message starts at the ICMPv6 header (the kernel keeps the IPv6 header
// and has verified the checksum); `from` is the recvmsg source address, control carries the hop
// limit and the receive time. An echo reply, or an error quoting one of our echo requests.
std::optional<Answer> parseRawPacket6(QByteArrayView message, QByteArrayView control, IpAddress from);

} // namespace platform::icmp
