#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <vector>

namespace platform {

// Interface type numbers the windows know (the SNMP ifType values).
enum InterfaceTypeCode : int {
    IfTypeOther = 1,
    IfTypeEthernet = 6,
    IfTypeTokenRing = 9,
    IfTypeFddi = 15,
    IfTypePpp = 23,
    IfTypeLoopback = 24,
    IfTypeSlip = 28,
};

// Administrative status: 1 up, 2 down.
enum AdminStatusCode : int { AdminUp = 1, AdminDown = 2 };

// Operational status on the six-step scale the windows show.
enum OperStatusCode : int {
    OperNonOperational = 0,
    OperUnreachable = 1,
    OperDisconnected = 2,
    OperConnecting = 3,
    OperConnected = 4,
    OperOperational = 5,
};

// One row of the interface table. Counters are the kernel's 64-bit counters.
struct InterfaceRow {
    int index = 0;
    int type = IfTypeOther;
    int mtu = 0;
    std::uint64_t speedBitsPerSecond = 0; // 0 when the driver does not say
    QByteArray physicalAddress;           // raw bytes, empty when the link has none
    int adminStatus = AdminDown;
    int operStatus = OperNonOperational;
    QDateTime lastChange;                 // see the implementation for its meaning
    std::uint64_t inOctets = 0;
    std::uint64_t inUnicastPackets = 0;
    std::uint64_t inNonUnicastPackets = 0;
    std::uint64_t inDiscards = 0;
    std::uint64_t inErrors = 0;
    std::uint64_t inUnknownProtocols = 0;
    std::uint64_t outOctets = 0;
    std::uint64_t outUnicastPackets = 0;
    std::uint64_t outNonUnicastPackets = 0;
    std::uint64_t outDiscards = 0;
    std::uint64_t outErrors = 0;
    std::uint64_t outQueueLength = 0;
    QString name;
    QString description;                  // the interface's alias, else its name
};

// The operating system's table of network interfaces, in the system's own order.
class InterfaceTable {
public:
    virtual ~InterfaceTable() = default;
    // A complete, fresh read. An error means nothing could be read this time.
    virtual Result<std::vector<InterfaceRow>> read() = 0;

    // For a reader that waits in an event loop: a descriptor that turns readable when interfaces
    // may have changed apart from their counters (added, removed, renamed, up or down), the same
    // for the table's life. Once it is asked for, read() looks for such changes only when told of
    // them with linkChangesPending(), which saves a system call on every read. -1 when the table
    // has no such descriptor: read() then looks for itself.
    virtual int linkChangeDescriptor() { return -1; }
    virtual void linkChangesPending() {}
};

} // namespace platform
