#include "platform/linux/sockets/SocketErrors.h"

#include "platform/StreamSocket.h"

#include <QFile>

#include <cerrno>
#include <cstring>

namespace platform {

Error socketErrorFor(int errnoValue)
{
    switch (errnoValue) {
    case EACCES:
    case EPERM:
        return {SocketPermissionDenied, QStringLiteral("Permission denied")};
    case EINVAL:
        return {SocketInvalidArgument, QStringLiteral("Invalid argument")};
    case EMFILE:
    case ENFILE:
        return {SocketTooManyOpen, QStringLiteral("Too many open sockets")};
    case EAGAIN:
        return {SocketWouldBlock, QStringLiteral("Resource temporarily unavailable")};
    case EADDRINUSE:
        return {SocketAddressInUse, QStringLiteral("Address in use")};
    case EADDRNOTAVAIL:
        return {SocketAddressNotAvailable, QStringLiteral("Address not available")};
    case ENETUNREACH:
        return {SocketNetworkUnreachable, QStringLiteral("Network is unreachable")};
    case ECONNRESET:
        return {SocketConnectionReset, QStringLiteral("Connection reset by peer")};
    case ENOBUFS:
        return {SocketNoBuffers, QStringLiteral("No buffer space available")};
    case ETIMEDOUT:
        return {SocketTimedOut, QStringLiteral("Connection timed out")};
    case ECONNREFUSED:
        return {SocketRefused, QStringLiteral("Connection refused")};
    case EHOSTUNREACH:
        return {SocketHostUnreachable, QStringLiteral("No route to host")};
    default:
        return {errnoValue, QString::fromLocal8Bit(std::strerror(errnoValue))};
    }
}

Error bindErrorFor(int errnoValue, int port, int unprivilegedStart)
{
    Error e = socketErrorFor(errnoValue);
    if ((errnoValue == EACCES || errnoValue == EPERM) && port > 0 && port < unprivilegedStart)
        e.message = QStringLiteral("Permission denied: ports below %1 need root or the CAP_NET_BIND_SERVICE "
                                   "capability")
                        .arg(unprivilegedStart);
    return e;
}

int unprivilegedPortStart()
{
    QFile file(QStringLiteral("/proc/sys/net/ipv4/ip_unprivileged_port_start"));
    bool ok = false;
    const int start = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt(&ok) : 0;
    return ok ? start : 1024;
}

} // namespace platform
