#pragma once

#include "platform/EchoStatus.h"
#include "platform/Result.h"

#include <QByteArray>
#include <QObject>

#include <cstdint>
#include <functional>

namespace platform {

struct EchoRequest {
    std::uint32_t address = 0; // IPv4, host byte order
    int ttl = 128;
    QByteArray data;
    int timeoutMs = 1000;
};

struct EchoReply {
    std::uint32_t address = 0; // who answered (the target or a router), host byte order
    int status = EchoTimedOut;
    int roundTripMs = 0;       // measured on a monotonic clock
    int dataSize = 0;          // bytes of echo data in the reply
    int ttl = 0;               // time-to-live of the reply packet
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
