#pragma once

#include "platform/Result.h"
#include "platform/linux/netlink/NetlinkMessages.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <functional>

namespace platform {

// One netlink socket, closed with the object. Sockets are bound to the network namespace of the
// thread that opens them.
class NetlinkSocket {
public:
    // A socket of the given NETLINK_* protocol. With groups (a bit mask of multicast groups) it
    // listens for announcements and never blocks.
    static Result<NetlinkSocket> open(int protocol, std::uint32_t groups = 0);

    NetlinkSocket(NetlinkSocket &&other) noexcept;
    NetlinkSocket &operator=(NetlinkSocket &&other) noexcept;
    NetlinkSocket(const NetlinkSocket &) = delete;
    NetlinkSocket &operator=(const NetlinkSocket &) = delete;
    ~NetlinkSocket();

    // Handed each datagram of a reply; says how far the dump has come, or why it must stop.
    using ChunkHandler = std::function<Result<DumpProgress>(QByteArrayView)>;

    // Sends a dump request of the given message type with the given fixed header and attributes,
    // and hands every reply datagram to onChunk until the dump is done. Blocks until then.
    Status dump(std::uint16_t type, QByteArrayView request, const ChunkHandler &onChunk);

    // Reads every datagram already waiting, without blocking, handing each to onChunk (whose
    // errors are ignored: announcements are hints). True when anything was waiting, or when the
    // kernel dropped announcements for want of room (ENOBUFS), so the caller must not trust what
    // it knows.
    Result<bool> drain(const ChunkHandler &onChunk);

    int fd() const { return m_fd; }

private:
    explicit NetlinkSocket(int fd);
    Result<qsizetype> receive(int flags);

    int m_fd = -1;
    std::uint32_t m_sequence = 0;
    QByteArray m_buffer; // reused between receives
};

} // namespace platform
