#pragma once

#include "platform/EchoStatus.h"
#include "platform/IpAddress.h"
#include "platform/Result.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

namespace platform {

struct EchoRequest {
    IpAddress address;         // IPv4 goes out as ICMP, IPv6 as ICMPv6
    int ttl = 128;
    QByteArray data;
    int timeoutMs = 1000;
};

struct EchoReply {
    IpAddress address;         // who answered (the target or a router)
    int status = EchoTimedOut;
    int roundTripMs = 0;       // measured on a monotonic clock
    int dataSize = 0;          // bytes of echo data in the reply
    int ttl = 0;               // time-to-live (IPv6: hop limit) of the reply packet
    // Set (with status EchoGeneralFailure) when no echo could go out at all and that was found
    // only after send() returned, as when the probe helper fails to start: why, naming the fix.
    QString failure;
};

// Sends ICMP echo requests without blocking. Each request is answered exactly once, later, on
// the caller's thread, through its callback: a reply, an ICMP error from a router, or a time-out.
// A callback whose context object is gone is not called.
class EchoService {
public:
    using Callback = std::function<void(const EchoReply &)>;
    virtual ~EchoService() = default;
    // Error when no ICMP socket can be opened (the message names the fix).
    virtual Status send(const EchoRequest &request, QObject *context, Callback done) = 0;
};

} // namespace platform
