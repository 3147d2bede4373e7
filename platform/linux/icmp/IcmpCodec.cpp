#include "platform/linux/icmp/IcmpCodec.h"

namespace platform::icmp {

namespace {

std::string_view view(QByteArrayView bytes) { return {bytes.data(), size_t(bytes.size())}; }

} // namespace

std::uint16_t checksum(QByteArrayView bytes) { return wire::checksum(view(bytes)); }

QByteArray buildEchoRequest(std::uint16_t identifier, std::uint16_t sequence, QByteArrayView data)
{
    const std::string packet = wire::buildEchoRequest(identifier, sequence, view(data));
    return QByteArray(packet.data(), qsizetype(packet.size()));
}

std::optional<Answer> parseDatagramReply(QByteArrayView payload, QByteArrayView control, std::uint32_t from)
{
    return wire::parseDatagramReply(view(payload), view(control), from);
}

std::optional<Answer> parseErrorQueueMessage(QByteArrayView payload, QByteArrayView control,
                                             std::uint32_t destination)
{
    return wire::parseErrorQueueMessage(view(payload), view(control), destination);
}

std::optional<Answer> parseRawPacket(QByteArrayView packet, QByteArrayView control)
{
    return wire::parseRawPacket(view(packet), view(control));
}

} // namespace platform::icmp
