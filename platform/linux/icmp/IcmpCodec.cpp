#include "platform/linux/icmp/IcmpCodec.h"

namespace platform::icmp {

namespace {

std::string_view view(QByteArrayView bytes) { return {bytes.data(), size_t(bytes.size())}; }

QByteArray bytesOf(const std::string &packet) { return QByteArray(packet.data(), qsizetype(packet.size())); }

wire::Address6 wireAddress(const IpAddress &address) { return {address.bytes(), address.scopeId()}; }

// An IPv4 answer carries its addresses as numbers, an IPv6 one as bytes.
std::optional<Answer> fromWire(const std::optional<wire::Answer> &w, bool v6)
{
    if (!w)
        return std::nullopt;
    Answer a;
    a.identifier = w->identifier;
    a.sequence = w->sequence;
    a.status = w->status;
    a.dataSize = w->dataSize;
    a.ttl = w->ttl;
    a.receivedNs = w->receivedNs;
    if (v6) {
        a.from = IpAddress::fromV6(w->from6.bytes, w->from6.scope);
        a.requestedAddress = IpAddress::fromV6(w->requestedAddress6.bytes, w->requestedAddress6.scope);
    } else {
        a.from = IpAddress(w->from);
        a.requestedAddress = IpAddress(w->requestedAddress);
    }
    return a;
}

} // namespace

std::uint16_t checksum(QByteArrayView bytes) { return wire::checksum(view(bytes)); }

QByteArray buildEchoRequest(std::uint16_t identifier, std::uint16_t sequence, QByteArrayView data)
{
    return bytesOf(wire::buildEchoRequest(identifier, sequence, view(data)));
}

QByteArray buildEchoRequest6(std::uint16_t identifier, std::uint16_t sequence, QByteArrayView data)
{
    return bytesOf(wire::buildEchoRequest6(identifier, sequence, view(data)));
}

std::optional<Answer> parseDatagramReply(QByteArrayView payload, QByteArrayView control, const IpAddress &from)
{
    if (from.isV6())
        return fromWire(wire::parseDatagramReply6(view(payload), view(control), wireAddress(from)), true);
    return fromWire(wire::parseDatagramReply(view(payload), view(control), from.v4()), false);
}

std::optional<Answer> parseErrorQueueMessage(QByteArrayView payload, QByteArrayView control,
                                             const IpAddress &destination)
{
    if (destination.isV6())
        return fromWire(wire::parseErrorQueueMessage6(view(payload), view(control), wireAddress(destination)), true);
    return fromWire(wire::parseErrorQueueMessage(view(payload), view(control), destination.v4()), false);
}

std::optional<Answer> parseRawPacket(QByteArrayView packet, QByteArrayView control)
{
    return fromWire(wire::parseRawPacket(view(packet), view(control)), false);
}

std::optional<Answer> parseRawPacket6(QByteArrayView message, QByteArrayView control, const IpAddress &from)
{
    return fromWire(wire::parseRawPacket6(view(message), view(control), wireAddress(from)), true);
}

} // namespace platform::icmp
