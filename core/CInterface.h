#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>

// One row of the interface table: a plain record, every field readable and writable.
// Counters and the speed are 64-bit: 32-bit fields wrap within minutes on a fast link.
struct CInterface {
    QString InterfaceDescription;
    std::int32_t OutputQueueLength = 0;
    std::int64_t OutgoingErrors = 0;
    std::int64_t DiscardedOutgoingPackets = 0;
    std::int64_t NonunicastPacketsSent = 0;
    std::int64_t UnicastPacketsSent = 0;
    std::int64_t OctetsSent = 0;
    std::int64_t UnknownProtocolPackets = 0;
    std::int64_t IncomingErrors = 0;
    std::int64_t DiscardedIncomingPackets = 0;
    std::int64_t NonunicastPacketsReceived = 0;
    std::int32_t MaximumTransmissionUnit = 0;
    std::int64_t UnicastPacketsReceived = 0;
    std::int64_t OctetsReceived = 0;
    QDateTime LastChange;
    std::int32_t OperationalStatus = 0;
    std::int32_t AdminStatus = 0;
    QString AdapterAddress; // "00-0C-29-1A-05-FF", empty when the link has no address
    std::int64_t Speed = 0; // bits per second
    std::int32_t InterfaceType = 0;
    std::int32_t InterfaceIndex = 0;
    QString InterfaceName;
};
