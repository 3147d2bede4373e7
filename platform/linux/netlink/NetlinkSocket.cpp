#include "platform/linux/netlink/NetlinkSocket.h"

#include <linux/netlink.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace platform {

namespace {

// Large enough for any one dump datagram the kernel builds (it fills at most 32 KiB per datagram
// unless asked for more).
constexpr qsizetype bufferSize = 64 * 1024;

Error systemError(int err, const char *what)
{
    return Error{err, QStringLiteral("Netlink %1 failed: %2")
                          .arg(QLatin1StringView(what), QString::fromLocal8Bit(std::strerror(err)))};
}

} // namespace

Result<NetlinkSocket> NetlinkSocket::open(int protocol, std::uint32_t groups)
{
    int type = SOCK_RAW | SOCK_CLOEXEC;
    if (groups)
        type |= SOCK_NONBLOCK;
    const int fd = ::socket(AF_NETLINK, type, protocol);
    if (fd < 0)
        return systemError(errno, "socket");
    NetlinkSocket socket(fd);

    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = groups;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) < 0)
        return systemError(errno, "bind");
    if (!groups) {
        // A dump never takes long; a reply that does not come must not freeze the caller.
        timeval timeout{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }
    return socket;
}

NetlinkSocket::NetlinkSocket(int fd) : m_fd(fd), m_buffer(bufferSize, Qt::Uninitialized) {}

NetlinkSocket::NetlinkSocket(NetlinkSocket &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_sequence(other.m_sequence),
      m_buffer(std::move(other.m_buffer))
{
}

NetlinkSocket &NetlinkSocket::operator=(NetlinkSocket &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_sequence = other.m_sequence;
        m_buffer = std::move(other.m_buffer);
    }
    return *this;
}

NetlinkSocket::~NetlinkSocket()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

Result<qsizetype> NetlinkSocket::receive(int flags)
{
    for (;;) {
        iovec iov{m_buffer.data(), std::size_t(m_buffer.size())};
        sockaddr_nl from{};
        msghdr msg{};
        msg.msg_name = &from;
        msg.msg_namelen = sizeof from;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        const ssize_t n = ::recvmsg(m_fd, &msg, flags);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return systemError(errno, "receive");
        }
        if (msg.msg_flags & MSG_TRUNC)
            return Error{EMSGSIZE, QStringLiteral("Netlink receive failed: message larger than the buffer")};
        return qsizetype(n);
    }
}

Status NetlinkSocket::dump(std::uint16_t type, QByteArrayView request, const ChunkHandler &onChunk)
{
    QByteArray message(NLMSG_SPACE(request.size()), '\0');
    nlmsghdr nlh{};
    nlh.nlmsg_len = NLMSG_LENGTH(request.size());
    nlh.nlmsg_type = type;
    nlh.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    nlh.nlmsg_seq = ++m_sequence;
    std::memcpy(message.data(), &nlh, sizeof nlh);
    std::memcpy(message.data() + NLMSG_HDRLEN, request.data(), request.size());

    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(m_fd, message.constData(), nlh.nlmsg_len, 0, reinterpret_cast<sockaddr *>(&kernel),
                 sizeof kernel) < 0)
        return systemError(errno, "send");

    for (;;) {
        auto n = receive(0);
        if (!n)
            return n.error();
        const QByteArrayView chunk(m_buffer.constData(), *n);
        // Leftovers of an earlier dump that was abandoned half way carry an older number.
        if (chunk.size() >= qsizetype(sizeof(nlmsghdr))) {
            nlmsghdr first;
            std::memcpy(&first, chunk.data(), sizeof first);
            if (first.nlmsg_seq != m_sequence)
                continue;
        }
        auto progress = onChunk(chunk);
        if (!progress)
            return progress.error();
        if (progress->done)
            return ok();
    }
}

Result<bool> NetlinkSocket::drain(const ChunkHandler &onChunk)
{
    bool anything = false;
    for (;;) {
        auto n = receive(MSG_DONTWAIT);
        if (!n) {
            const int err = n.error().code;
            if (err == EAGAIN || err == EWOULDBLOCK)
                return anything;
            if (err == ENOBUFS) {
                anything = true; // announcements were lost; what is queued after it still counts
                continue;
            }
            return n.error();
        }
        anything = true;
        onChunk(QByteArrayView(m_buffer.constData(), *n));
    }
}

} // namespace platform
