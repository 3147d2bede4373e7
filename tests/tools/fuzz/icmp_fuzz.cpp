// libFuzzer entry over the ICMP and ICMPv6 decoders: a raw packet, a datagram reply and an
// error-queue entry, each with the ancillary data of its recvmsg. Any bytes must give an answer or none, never a
// read outside them. Input: two bytes (little-endian) giving the length of the control bytes,
// the control bytes, then the packet.

#include "platform/linux/icmp/IcmpCodec.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::size_t controlSize = std::min<std::size_t>(data[0] | data[1] << 8, size - 2);
    // Exact-size copies, so that the sanitizer sees a read past either end.
    const QByteArray control(reinterpret_cast<const char *>(data + 2), qsizetype(controlSize));
    const QByteArray packet(reinterpret_cast<const char *>(data + 2 + controlSize),
                            qsizetype(size - 2 - controlSize));
    (void)platform::icmp::parseRawPacket(packet, control);
    (void)platform::icmp::parseDatagramReply(packet, control, 0x7f000001);
    (void)platform::icmp::parseErrorQueueMessage(packet, control, 0x7f000001);
    // The same bytes as ICMPv6 (a raw ICMPv6 socket delivers no IP header).
    static const platform::IpAddress v6 = *platform::IpAddress::fromText(u"fe80::1%1");
    (void)platform::icmp::parseRawPacket6(packet, control, v6);
    (void)platform::icmp::parseDatagramReply(packet, control, v6);
    (void)platform::icmp::parseErrorQueueMessage(packet, control, v6);
    return 0;
}
