#pragma once

#include "platform/IpAddress.h"
#include "platform/Result.h"

#include <QByteArray>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

// Socket error numbers as the windows know them (the original platform's numbers). Other
// failures carry the system's own error number.
enum SocketError : int {
    SocketPermissionDenied = 10013,
    SocketInvalidArgument = 10022,
    SocketTooManyOpen = 10024,
    SocketWouldBlock = 10035,
    SocketAddressInUse = 10048,
    SocketAddressNotAvailable = 10049,
    SocketNetworkUnreachable = 10051,
    SocketConnectionReset = 10054,
    SocketNoBuffers = 10055,
    SocketTimedOut = 10060,
    SocketRefused = 10061,
    SocketHostUnreachable = 10065,
};

// True for failures that say nothing about the remote end: this machine ran out of ports, file
// handles or buffers. A caller may try the same connect again later.
inline bool isLocalShortage(int number)
{
    return number == SocketTooManyOpen || number == SocketWouldBlock || number == SocketAddressNotAvailable ||
           number == SocketNoBuffers;
}

enum class SocketProtocol { Tcp = 0, Udp = 1 };

// An address and a port (host byte order).
struct Endpoint {
    IpAddress address;
    std::uint16_t port = 0;
    friend bool operator==(const Endpoint &, const Endpoint &) = default;
};

// One non-blocking socket driven by the event loop of the thread that created it. Nothing blocks:
// a connect, an incoming connection, data and failures arrive later through the handlers, one at
// a time on that thread and never from inside a call on the socket. After close() (or the
// socket's destruction) no handler runs any more; a handler may close or destroy its own socket.
class StreamSocket {
public:
    struct Handlers {
        std::function<void()> connected;                   // connectTo succeeded
        std::function<void(const Error &)> failed;         // connectTo failed or timed out, or an open socket broke
        // Bytes received: a piece of the stream, or one datagram and its sender (UDP).
        std::function<void(const QByteArray &, Endpoint from)> received;
        std::function<void()> incoming;                    // a connection waits for accept() (TCP listener)
        std::function<void()> peerClosed;                  // the other end finished sending
    };

    virtual ~StreamSocket() = default;

    virtual void setHandlers(Handlers handlers) = 0;

    // Starts a TCP connection from `localPort` (0: any) to `remote`. Exactly one of connected or
    // failed follows; failed with SocketTimedOut when nothing answered within `timeout`. A connect
    // that meets itself (same local and remote endpoint) fails as refused. Closes what was open.
    virtual void connectTo(Endpoint remote, std::uint16_t localPort, std::chrono::milliseconds timeout) = 0;
    // Binds `localPort` (0: the system chooses) on every address; TCP then listens, UDP receives
    // datagrams. Closes what was open. Fails at once, e.g. with SocketAddressInUse.
    virtual Status listen(SocketProtocol protocol, std::uint16_t localPort) = 0;
    // Takes the next waiting connection of a listener: a connected socket without handlers yet.
    virtual Result<std::unique_ptr<StreamSocket>> accept() = 0;
    // Sends on a connected socket (UDP: to the last sender). Returns the bytes taken.
    virtual Result<qint64> send(const QByteArray &bytes) = 0;
    // Ends any connection or listening; harmless when closed. `abortive` resets a connection
    // instead of finishing it (nothing left waits in TIME_WAIT).
    virtual void close(bool abortive = false) = 0;

    virtual bool isOpen() const = 0;
    virtual Endpoint localEndpoint() const = 0;
    virtual Endpoint remoteEndpoint() const = 0;
};

// Makes sockets. Sockets must not outlive their service.
class StreamSocketService {
public:
    virtual ~StreamSocketService() = default;
    virtual std::unique_ptr<StreamSocket> create() = 0;
};

} // namespace platform
