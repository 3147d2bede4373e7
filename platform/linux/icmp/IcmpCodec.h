#pragma once

#include "platform/IpAddress.h"
#include "platform/linux/icmp/wire/IcmpWire.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>

// The ICMP and ICMPv6 codec of wire/IcmpWire.h over Qt's byte types and the suite's address type,
// for the echo service. The family of an address given decides which of the two is read.
namespace platform::icmp {

using wire::HeaderSize;
using wire::MaxEchoData;
using wire::statusForErrno;
using wire::statusForIcmp;
using wire::statusForIcmp6;

// One outcome for one of our requests (wire::Answer, with the addresses of either family).
struct Answer {
    std::uint16_t identifier = 0;
    std::uint16_t sequence = 0;
    int status = 0;                  // EchoStatus number
    IpAddress from;                  // who answered
    int dataSize = 0;                // echo data bytes in a reply; 0 for errors
    int ttl = 0;                     // time-to-live (hop limit) of the answering packet; 0 when unknown
    IpAddress requestedAddress;      // the destination of the request this answers
    std::int64_t receivedNs = 0;     // the kernel's receive time (real-time clock); 0 when unknown
};

std::uint16_t checksum(QByteArrayView bytes);
QByteArray buildEchoRequest(std::uint16_t identifier, std::uint16_t sequence, QByteArrayView data);
QByteArray buildEchoRequest6(std::uint16_t identifier, std::uint16_t sequence, QByteArrayView data);
std::optional<Answer> parseDatagramReply(QByteArrayView payload, QByteArrayView control, const IpAddress &from);
std::optional<Answer> parseErrorQueueMessage(QByteArrayView payload, QByteArrayView control,
                                             const IpAddress &destination);
std::optional<Answer> parseRawPacket(QByteArrayView packet, QByteArrayView control = {});
std::optional<Answer> parseRawPacket6(QByteArrayView message, QByteArrayView control, const IpAddress &from);

} // namespace platform::icmp
