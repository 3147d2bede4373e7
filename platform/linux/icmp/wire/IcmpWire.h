#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Pure functions over ICMP bytes, without Qt so that the probe helper links nothing but the C and
// C++ runtimes: building echo requests and reading what comes back on a datagram ICMP socket
// (normal and error queue) or a raw socket. No I/O here, so every case can be fed from built
// packets. IcmpCodec.h gives the same over Qt's byte types.
namespace platform::wire {

constexpr int HeaderSize = 8;        // type, code, checksum, identifier, sequence
constexpr int MaxEchoData = 65500;   // largest echo data accepted (fits one IPv4 datagram)

// One outcome for one of our requests, read from a received message.
struct Answer {
    std::uint16_t identifier = 0;
    std::uint16_t sequence = 0;
    int status = 0;                  // EchoStatus number
    std::uint32_t from = 0;          // who answered, host byte order
    int dataSize = 0;                // echo data bytes in a reply; 0 for errors
    int ttl = 0;                     // time-to-live of the answering packet; 0 when unknown
    // The destination of the request this answers: the source of an echo reply, the destination
    // quoted in an error. An answer counts only when it names the address the request went to.
    std::uint32_t requestedAddress = 0;
    // When the kernel received the answer (SO_TIMESTAMPNS, real-time clock, nanoseconds since
    // the epoch); 0 when the ancillary data carried no time.
    std::int64_t receivedNs = 0;
};

// Internet checksum (RFC 1071) of the bytes.
std::uint16_t checksum(std::string_view bytes);

// An echo request (type 8) with the checksum filled in. The kernel replaces the identifier and
// the checksum on a datagram ICMP socket; a raw socket sends the bytes as they are.
std::string buildEchoRequest(std::uint16_t identifier, std::uint16_t sequence, std::string_view data);

// Status number for an ICMP error type and code; nothing for messages that do not end a request
// (redirects, and types that are no error of an echo).
std::optional<int> statusForIcmp(int type, int code);

// Status number for an errno from a send or a local error-queue entry.
int statusForErrno(int error);

// Datagram socket, normal queue: payload starts at the ICMP header (no IP header). control is
// the ancillary data of the same recvmsg (for the IP_TTL of IP_RECVTTL). Echo replies only.
std::optional<Answer> parseDatagramReply(std::string_view payload, std::string_view control, std::uint32_t from);

// Datagram socket, error queue (IP_RECVERR): control holds the sock_extended_err with the
// offender's address; payload is the ICMP header of our request as the error quoted it;
// destination is the address the quoted request went to (the recvmsg source address).
std::optional<Answer> parseErrorQueueMessage(std::string_view payload, std::string_view control,
                                             std::uint32_t destination);

// Raw socket: packet starts at the IP header. An echo reply, or an ICMP error quoting one of our
// echo requests (the identifier, sequence and destination then come from the quoted headers).
// control is the ancillary data of the same recvmsg (for the receive time).
std::optional<Answer> parseRawPacket(std::string_view packet, std::string_view control = {});

} // namespace platform::wire
