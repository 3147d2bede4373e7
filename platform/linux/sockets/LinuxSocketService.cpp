#include "platform/linux/sockets/LinuxSocketService.h"

#include "platform/linux/sockets/SocketErrors.h"

#include <QSocketNotifier>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <utility>

namespace platform {

namespace {

std::int64_t nowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// A socket address of either family. An IPv4 endpoint given to an IPv6 socket (a dual-stack
// one) takes its mapped form.
struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t size = 0;

    SocketAddress() = default;
    SocketAddress(Endpoint e, int family)
    {
        if (family == AF_INET6) {
            auto &a = reinterpret_cast<sockaddr_in6 &>(storage);
            a.sin6_family = AF_INET6;
            std::memcpy(&a.sin6_addr, e.address.bytes().data(), sizeof a.sin6_addr);
            a.sin6_scope_id = e.address.scopeId();
            a.sin6_port = htons(e.port);
            size = sizeof a;
        } else {
            auto &a = reinterpret_cast<sockaddr_in &>(storage);
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(e.address.v4());
            a.sin_port = htons(e.port);
            size = sizeof a;
        }
    }
    const sockaddr *get() const { return reinterpret_cast<const sockaddr *>(&storage); }
    sockaddr *get() { return reinterpret_cast<sockaddr *>(&storage); }

    Endpoint endpoint() const
    {
        if (storage.ss_family == AF_INET6) {
            const auto &a = reinterpret_cast<const sockaddr_in6 &>(storage);
            return {IpAddress::fromV6(&a.sin6_addr, a.sin6_scope_id), ntohs(a.sin6_port)};
        }
        if (storage.ss_family == AF_INET) {
            const auto &a = reinterpret_cast<const sockaddr_in &>(storage);
            return {IpAddress(ntohl(a.sin_addr.s_addr)), ntohs(a.sin_port)};
        }
        return {};
    }
};

// Bytes read from one socket per event: the level-triggered set reports it again for the rest,
// so one busy peer cannot hold the event loop.
constexpr std::size_t ReadChunk = 65536;
// Events taken from the set per notifier activation.
constexpr int EventsPerActivation = 128;

// How long a listener that could not accept for want of handles or memory rests before it tries
// again: doubling from the first to the longest while the shortage lasts.
constexpr std::chrono::microseconds kFirstAcceptPause{100'000};
constexpr std::chrono::microseconds kLongestAcceptPause{2'000'000};

bool isShortage(int error) { return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM; }

} // namespace

class LinuxStreamSocket final : public StreamSocket {
public:
    enum class State { Closed, Connecting, Connected, Listening, Bound };

    explicit LinuxStreamSocket(LinuxSocketService &service) : m_service(service) {}
    ~LinuxStreamSocket() override
    {
        close();
        if (m_spare >= 0)
            ::close(m_spare);
    }

    void setHandlers(Handlers handlers) override { m_handlers = std::move(handlers); }

    void connectTo(Endpoint remote, std::uint16_t localPort, std::chrono::milliseconds timeout) override
    {
        close();
        m_protocol = SocketProtocol::Tcp;
        m_remote = remote;
        m_id = m_service.enlist(this);
        m_family = remote.address.family();
        // The socket of an attempt refused at once connects again as a new one would: a scan
        // of the loopback spends no socket() and close() per closed port. A spare of the other
        // family serves no one.
        m_fd = localPort == 0 ? std::exchange(m_spare, -1) : -1;
        if (m_fd >= 0 && m_spareFamily != m_family) {
            ::close(m_fd);
            m_fd = -1;
        }
        if (m_fd < 0)
            m_fd = ::socket(m_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (m_fd < 0)   // EAFNOSUPPORT: a system without IPv6 has no way there
            return failSoon(errno == EAFNOSUPPORT ? ENETUNREACH : errno);
        if (localPort != 0) {
            const Endpoint any{m_family == AF_INET6 ? IpAddress::anyV6() : IpAddress(), localPort};
            const SocketAddress local(any, m_family);
            if (::bind(m_fd, local.get(), local.size) != 0)
                return failSoon(errno);
        }
        const SocketAddress to(remote, m_family);
        if (::connect(m_fd, to.get(), to.size) != 0) {
            if (errno != EINPROGRESS)
                return failSoon(connectError(errno, to));
            // A refusal on this machine (the loopback, a local address) is usually in before
            // connect returns: reported from the loop at once, without the set or a deadline.
            // Asking with a second connect (EALREADY while the attempt is out, 0 once it is
            // through) takes the error and leaves the socket unconnected, ready to be used again.
            if (::connect(m_fd, to.get(), to.size) != 0 && errno != EALREADY && errno != EINPROGRESS
                && errno != EINTR) {
                const int error = errno;
                if (error == ECONNREFUSED && localPort == 0) {
                    m_spare = std::exchange(m_fd, -1);
                    m_spareFamily = m_family;
                }
                return failSoon(connectError(error, to));
            }
        }
        // Done or in progress: writable (or in error) once the outcome is known.
        if (!m_service.watch(m_fd, m_id, EPOLLOUT, true))
            return failSoon(errno);
        m_state = State::Connecting;
        m_deadline = m_service.addDeadline(nowUs() + std::chrono::microseconds(timeout).count(), m_id);
        m_hasDeadline = true;
    }

    Status listen(SocketProtocol protocol, std::uint16_t localPort) override
    {
        close();
        m_protocol = protocol;
        m_acceptPause = kFirstAcceptPause;
        const bool tcp = protocol == SocketProtocol::Tcp;
        // One dual-stack socket, so IPv4 and IPv6 both arrive at the one port; an IPv4 socket
        // where the system has no IPv6 (or refuses to let one socket take both).
        int error = bindAny(tcp, AF_INET6, localPort);
        if (error == EAFNOSUPPORT || error == EADDRNOTAVAIL || error == EINVAL || error == ENOPROTOOPT) {
            close();
            error = bindAny(tcp, AF_INET, localPort);
        }
        if (error != 0)
            return closeWith(error, localPort);
        m_id = m_service.enlist(this);
        if (!m_service.watch(m_fd, m_id, EPOLLIN, true))
            return closeWith(errno, localPort);
        m_state = tcp ? State::Listening : State::Bound;
        return ok();
    }

    Result<std::unique_ptr<StreamSocket>> accept() override
    {
        if (m_state != State::Listening)
            return socketErrorFor(EINVAL);
        SocketAddress from;
        socklen_t length = sizeof from.storage;
        const int fd = ::accept4(m_fd, from.get(), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (isShortage(errno))
                m_acceptShortage = true;
            return socketErrorFor(errno);
        }
        ++m_accepted;
        auto socket = std::make_unique<LinuxStreamSocket>(m_service);
        socket->adopt(fd, m_family, from.endpoint());
        return std::unique_ptr<StreamSocket>(std::move(socket));
    }

    Result<qint64> send(const QByteArray &bytes) override
    {
        if (m_state == State::Bound) {
            const SocketAddress to(m_remote, m_family);
            const ssize_t n = ::sendto(m_fd, bytes.constData(), bytes.size(), MSG_NOSIGNAL, to.get(), to.size);
            if (n < 0)
                return socketErrorFor(errno);
            return qint64(n);
        }
        if (m_state != State::Connected)
            return Error{10057, QStringLiteral("Socket is not connected")};
        m_out += bytes;
        if (const int error = flush())
            failSoon(error);
        return qint64(bytes.size());
    }

    void close(bool abortive = false) override
    {
        if (m_hasDeadline) {
            m_service.dropDeadline(m_deadline);
            m_hasDeadline = false;
        }
        if (m_id) {
            m_service.discharge(m_id);
            m_id = 0;
        }
        if (m_fd >= 0) {
            if (abortive && m_state == State::Connected) {
                const linger reset{1, 0};
                ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            }
            ::close(m_fd); // also leaves the epoll set
            m_fd = -1;
        }
        m_state = State::Closed;
        m_out.clear();
        m_reading = true;
    }

    bool isOpen() const override { return m_state != State::Closed; }

    Endpoint localEndpoint() const override
    {
        SocketAddress a;
        socklen_t length = sizeof a.storage;
        if (m_fd < 0 || ::getsockname(m_fd, a.get(), &length) != 0)
            return {};
        return a.endpoint();
    }

    Endpoint remoteEndpoint() const override { return m_remote; }

    // Called by the service for this socket's current identity. A handler may close or delete
    // this socket: nothing here touches it after calling one.
    void onEvents(std::uint32_t events)
    {
        switch (m_state) {
        case State::Connecting:
            return finishConnect();
        case State::Listening:
            return takeIncoming();
        case State::Bound:
            return readDatagram();
        case State::Connected:
            if (!m_reading && (events & (EPOLLERR | EPOLLHUP)))
                return hungUp();
            if (events & EPOLLOUT) {
                if (const int error = flush())
                    return fail(socketErrorFor(error));
            }
            if (events & (EPOLLIN | EPOLLRDHUP | EPOLLERR | EPOLLHUP))
                readStream();
            return;
        case State::Closed:
            return;
        }
    }

    void onTimeout()
    {
        m_hasDeadline = false;
        if (m_state == State::Listening) // a pause after a shortage is over
            m_service.watch(m_fd, m_id, EPOLLIN, false);
        else
            fail(socketErrorFor(ETIMEDOUT));
    }

    void onLateFailure(const Error &error) { fail(error); }

private:
    void adopt(int fd, int family, Endpoint remote)
    {
        m_fd = fd;
        m_family = family;
        m_remote = remote;
        m_protocol = SocketProtocol::Tcp;
        m_id = m_service.enlist(this);
        m_service.watch(m_fd, m_id, EPOLLIN | EPOLLRDHUP, true);
        m_state = State::Connected;
    }

    // IPv6 switched off (disable_ipv6) leaves no source address, and connect then says
    // EADDRNOTAVAIL, as it does when the local ports run out; only the second is a shortage worth
    // trying again. A datagram socket's connect picks a source without taking a port: it tells them apart.
    static int connectError(int error, const SocketAddress &to)
    {
        if (error != EADDRNOTAVAIL || to.storage.ss_family != AF_INET6)
            return error;
        const int probe = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const bool routed = probe >= 0 && ::connect(probe, to.get(), to.size) == 0;
        if (probe >= 0)
            ::close(probe);
        return routed ? error : ENETUNREACH;
    }

    // A socket of `family` bound to every address at `port` (listening, for TCP): 0 or the errno.
    int bindAny(bool tcp, int family, std::uint16_t port)
    {
        m_family = family;
        m_fd = ::socket(family, (tcp ? SOCK_STREAM : SOCK_DGRAM) | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (m_fd < 0)
            return errno;
        // A TCP port left in TIME_WAIT by an earlier run may be taken again; one that another
        // socket listens on may not (UDP gets no such option: two receivers would share a port).
        const int one = 1;
        if (tcp)
            ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        const int off = 0;
        if (family == AF_INET6 && ::setsockopt(m_fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off) != 0)
            return errno;
        const SocketAddress local({family == AF_INET6 ? IpAddress::anyV6() : IpAddress(), port}, family);
        if (::bind(m_fd, local.get(), local.size) != 0)
            return errno;
        if (tcp && ::listen(m_fd, SOMAXCONN) != 0)
            return errno;
        return 0;
    }

    Status closeWith(int error, std::uint16_t port)
    {
        close();
        // Read at the failure: the setting belongs to this thread's namespace and may change.
        return (error == EACCES || error == EPERM) ? bindErrorFor(error, port, unprivilegedPortStart())
                                                   : socketErrorFor(error);
    }

    // A failure found inside a call: the socket closes now, the handler runs later from the
    // loop unless the socket is closed again first.
    void failSoon(int error)
    {
        const std::uint64_t id = m_id;
        m_id = 0; // the identity stays enlisted until the report is out or the socket closes
        close();
        m_id = id;
        m_service.failLater(id, socketErrorFor(error));
    }

    void fail(const Error &error)
    {
        close();
        if (auto handler = m_handlers.failed)
            handler(error);
    }

    void finishConnect()
    {
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            error = errno;
        if (error == 0 && localEndpoint() == m_remote)
            error = ECONNREFUSED; // the kernel joined the socket to itself: nothing listens there
        if (error != 0)
            return fail(socketErrorFor(error));
        if (m_hasDeadline) {
            m_service.dropDeadline(m_deadline);
            m_hasDeadline = false;
        }
        m_state = State::Connected;
        m_service.watch(m_fd, m_id, EPOLLIN | EPOLLRDHUP, false);
        if (auto handler = m_handlers.connected)
            handler();
    }

    void takeIncoming()
    {
        // The handler may close or destroy this socket (a listener unloaded, or replaced by the
        // connection it accepts): afterwards only what is copied here and the service, which
        // outlives its sockets, may be touched until the identity is found still enlisted.
        LinuxSocketService &service = m_service;
        const std::uint64_t id = m_id;
        const int before = m_accepted;
        m_acceptShortage = false;
        if (auto handler = m_handlers.incoming)
            handler();
        if (!service.m_live.count(id))
            return;
        // A request nobody took is accepted and closed, so the listener goes on listening.
        if (m_accepted == before) {
            const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
            else if (isShortage(errno))
                m_acceptShortage = true;
        }
        if (m_acceptShortage)
            pauseAccepting();
        else if (m_accepted != before)
            m_acceptPause = kFirstAcceptPause;
    }

    // Out of file handles or memory, the waiting connection stays queued and the socket stays
    // readable: watching it on would spin. It rests a while, longer each time in a row, and then
    // takes its queue again.
    void pauseAccepting()
    {
        m_service.watch(m_fd, m_id, 0, false);
        m_deadline = m_service.addDeadline(nowUs() + m_acceptPause.count(), m_id);
        m_hasDeadline = true;
        m_acceptPause = std::min(m_acceptPause * 2, kLongestAcceptPause);
    }

    void readDatagram()
    {
        QByteArray data(int(ReadChunk), Qt::Uninitialized);
        SocketAddress from;
        socklen_t length = sizeof from.storage;
        const ssize_t n = ::recvfrom(m_fd, data.data(), data.size(), 0, from.get(), &length);
        if (n < 0) {
            if (errno != EAGAIN && errno != EINTR)
                reportError(errno);
            return;
        }
        data.resize(n);
        m_remote = from.endpoint();
        if (auto handler = m_handlers.received)
            handler(data, m_remote);
    }

    void readStream()
    {
        if (!m_reading)
            return;
        QByteArray data(int(ReadChunk), Qt::Uninitialized);
        const ssize_t n = ::recv(m_fd, data.data(), data.size(), 0);
        if (n > 0) {
            data.resize(n);
            if (auto handler = m_handlers.received)
                handler(data, m_remote);
            return;
        }
        if (n == 0) {
            // The peer is done: stop watching for input, or the set would report it forever.
            m_reading = false;
            m_service.watch(m_fd, m_id, m_out.isEmpty() ? 0u : std::uint32_t(EPOLLOUT), false);
            if (auto handler = m_handlers.peerClosed)
                handler();
            return;
        }
        if (errno != EAGAIN && errno != EINTR)
            fail(socketErrorFor(errno));
    }

    // Both directions are done (or broken) after the peer finished: an error is reported, a
    // plain hang-up only leaves the set, which would report it again and again.
    void hungUp()
    {
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0)
            return fail(socketErrorFor(error));
        ::epoll_ctl(m_service.m_epoll, EPOLL_CTL_DEL, m_fd, nullptr);
    }

    // A datagram socket reports an error (an ICMP answer to an earlier send) and stays bound.
    void reportError(int error)
    {
        if (auto handler = m_handlers.failed)
            handler(socketErrorFor(error));
    }

    // Sends what waits; the set reports writable for the rest. Returns 0 or the errno.
    int flush()
    {
        while (!m_out.isEmpty()) {
            const ssize_t n = ::send(m_fd, m_out.constData(), m_out.size(), MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EAGAIN || errno == EINTR)
                    break;
                return errno;
            }
            m_out.remove(0, n);
        }
        const std::uint32_t in = m_reading ? std::uint32_t(EPOLLIN | EPOLLRDHUP) : 0u;
        m_service.watch(m_fd, m_id, in | (m_out.isEmpty() ? 0u : std::uint32_t(EPOLLOUT)), false);
        return 0;
    }

    LinuxSocketService &m_service;
    Handlers m_handlers;
    State m_state = State::Closed;
    SocketProtocol m_protocol = SocketProtocol::Tcp;
    int m_fd = -1;
    int m_family = AF_INET;
    int m_spare = -1; // a stream socket whose attempt was refused at once (unconnected), or -1
    int m_spareFamily = AF_INET;
    std::uint64_t m_id = 0;
    Endpoint m_remote;
    LinuxSocketService::Deadlines::iterator m_deadline;
    bool m_hasDeadline = false;
    bool m_reading = true;
    int m_accepted = 0;
    bool m_acceptShortage = false; // the last accept found no handle or memory
    std::chrono::microseconds m_acceptPause = kFirstAcceptPause;
    QByteArray m_out;
};

LinuxSocketService::LinuxSocketService(QObject *parent) : QObject(parent), m_timer(this)
{
    m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
    if (m_epoll >= 0) {
        m_notifier = new QSocketNotifier(m_epoll, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &LinuxSocketService::dispatch);
    }
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &LinuxSocketService::expire);
}

LinuxSocketService::~LinuxSocketService()
{
    delete m_notifier;
    if (m_epoll >= 0)
        ::close(m_epoll);
}

std::unique_ptr<StreamSocket> LinuxSocketService::create() { return std::make_unique<LinuxStreamSocket>(*this); }

std::uint64_t LinuxSocketService::enlist(LinuxStreamSocket *socket)
{
    const std::uint64_t id = m_nextId++;
    m_live.emplace(id, socket);
    return id;
}

void LinuxSocketService::discharge(std::uint64_t id) { m_live.erase(id); }

bool LinuxSocketService::watch(int fd, std::uint64_t id, std::uint32_t events, bool add)
{
    if (m_epoll < 0) {
        errno = EMFILE;
        return false;
    }
    epoll_event e{};
    e.events = events;
    e.data.u64 = id;
    return ::epoll_ctl(m_epoll, add ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, fd, &e) == 0;
}

LinuxSocketService::Deadlines::iterator LinuxSocketService::addDeadline(std::int64_t dueUs, std::uint64_t id)
{
    auto it = m_deadlines.emplace(dueUs, id);
    // Deadlines mostly come in rising order: the timer moves only for an earlier one.
    if (!m_timer.isActive() || dueUs < m_timerDueUs)
        armTimer();
    return it;
}

void LinuxSocketService::armTimer()
{
    if (m_deadlines.empty()) {
        m_timer.stop();
        return;
    }
    m_timerDueUs = m_deadlines.begin()->first;
    const std::int64_t waitUs = m_timerDueUs - nowUs();
    m_timer.start(int(std::max<std::int64_t>(0, (waitUs + 999) / 1000)));
}

void LinuxSocketService::expire()
{
    // A bounded slice per turn of the loop: attempts that time out together (a scan of a host that
    // drops every probe, a hundred at once) would otherwise hold the window up while each is
    // failed and its owner starts the next. The rest are due at once, after the waiting events.
    constexpr int kExpiriesPerTurn = 16;
    constexpr std::int64_t kSliceUs = 4000;
    const std::int64_t now = nowUs();
    for (int n = 0; !m_deadlines.empty() && m_deadlines.begin()->first <= now; ++n) {
        if (n == kExpiriesPerTurn || (n > 0 && nowUs() - now >= kSliceUs))
            break;
        const std::uint64_t id = m_deadlines.begin()->second;
        m_deadlines.erase(m_deadlines.begin());
        auto it = m_live.find(id);
        if (it != m_live.end())
            it->second->onTimeout();
    }
    armTimer();
}

void LinuxSocketService::failLater(std::uint64_t id, Error error)
{
    m_failures.emplace_back(id, std::move(error));
    if (!m_drainPosted) {
        m_drainPosted = true;
        QMetaObject::invokeMethod(this, &LinuxSocketService::drainFailures, Qt::QueuedConnection);
    }
}

void LinuxSocketService::drainFailures()
{
    m_drainPosted = false;
    // Only the failures known now; those the handlers cause wait for the next turn of the loop.
    auto failures = std::move(m_failures);
    m_failures.clear();
    for (auto &[id, error] : failures) {
        auto it = m_live.find(id);
        if (it != m_live.end())
            it->second->onLateFailure(error);
    }
}

void LinuxSocketService::dispatch()
{
    epoll_event events[EventsPerActivation];
    const int n = ::epoll_wait(m_epoll, events, EventsPerActivation, 0);
    for (int i = 0; i < n; ++i) {
        // Looked up afresh for every event: an earlier handler may have closed this socket.
        auto it = m_live.find(events[i].data.u64);
        if (it != m_live.end())
            it->second->onEvents(events[i].events);
    }
}

} // namespace platform
