#pragma once

#include "platform/linux/icmp/wire/IcmpWire.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>

// The ICMP codec of wire/IcmpWire.h over Qt's byte types, for the echo service.
namespace platform::icmp {

using wire::Answer;
using wire::HeaderSize;
using wire::MaxEchoData;
using wire::statusForErrno;
using wire::statusForIcmp;

std::uint16_t checksum(QByteArrayView bytes);
QByteArray buildEchoRequest(std::uint16_t identifier, std::uint16_t sequence, QByteArrayView data);
std::optional<Answer> parseDatagramReply(QByteArrayView payload, QByteArrayView control, std::uint32_t from);
std::optional<Answer> parseErrorQueueMessage(QByteArrayView payload, QByteArrayView control,
                                             std::uint32_t destination);
std::optional<Answer> parseRawPacket(QByteArrayView packet, QByteArrayView control = {});

} // namespace platform::icmp
