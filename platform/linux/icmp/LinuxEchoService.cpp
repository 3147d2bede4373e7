#include "platform/linux/icmp/LinuxEchoService.h"

#include "platform/ProgramFolder.h"
#include "platform/linux/icmp/ProbeHelperEchoService.h"
#include "platform/linux/icmp/wire/RawEchoFilter.h"

#include <QRandomGenerator>
#include <QSocketNotifier>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace platform {

namespace {

// Enough for the largest IPv4 datagram with its header (an ICMPv6 message comes without one).
constexpr size_t ReceiveBufferSize = 65536;
// Answers read per notifier activation; the level-triggered notifier fires again for the rest,
// so a flood cannot hold the event loop.
constexpr int ReadsPerActivation = 64;

int setInt(int fd, int level, int option, int value)
{
    return ::setsockopt(fd, level, option, &value, sizeof value);
}

std::int64_t realTimeNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Distinct identifiers for the raw sockets of one process, starting at a random point so that
// other programs are unlikely to share them.
std::uint16_t nextRawIdentifier()
{
    static std::atomic<std::uint16_t> next{std::uint16_t(QRandomGenerator::global()->generate())};
    return next.fetch_add(1);
}

} // namespace

LinuxEchoService::LinuxEchoService(SocketKind kind, QObject *parent, QString helperProgram)
    : QObject(parent), m_wanted(kind), m_helperProgram(std::move(helperProgram)), m_deadline(this)
{
    if (m_helperProgram.isEmpty())
        m_helperProgram = companionPath(QStringLiteral("echoprobe"));
    m_deadline.setSingleShot(true);
    m_deadline.setTimerType(Qt::PreciseTimer);
    connect(&m_deadline, &QTimer::timeout, this, &LinuxEchoService::expire);
}

LinuxEchoService::~LinuxEchoService()
{
    for (Channel *c : {&m_v4, &m_v6}) {
        delete c->notifier;
        if (c->fd >= 0)
            ::close(c->fd);
    }
}

Error LinuxEchoService::openFailure(int datagramErrno, int rawErrno, const QString &helperProgram, const Error &helper)
{
    QStringList reasons;
    if (datagramErrno)
        reasons << QStringLiteral("unprivileged ICMP sockets are refused (%1)").arg(errnoText(datagramErrno));
    if (rawErrno)
        reasons << QStringLiteral("raw sockets are refused (%1)").arg(errnoText(rawErrno));
    if (!helper.message.isEmpty())
        reasons << helper.message;
    // A missing helper comes back with an install; one that is there lacks its capability.
    const QString helperFix =
        helper.code == ENOENT
            ? QStringLiteral("install the suite as root (sudo make install, or its Debian package), which "
                             "puts the probe helper %1 in place with the cap_net_raw capability")
                  .arg(helperProgram)
            : QStringLiteral("give the probe helper its capability: sudo setcap cap_net_raw+ep %1").arg(helperProgram);
    return Error{EchoGeneralFailure,
                 QStringLiteral("Cannot send ICMP echo requests: %1. To fix it, %2; or allow your group "
                                "unprivileged ICMP sockets: sudo sysctl -w net.ipv4.ping_group_range=\"0 "
                                "2147483647\".")
                     .arg(reasons.join(QStringLiteral("; ")), helperFix)};
}

int LinuxEchoService::openRawSocket(int family)
{
    const int fd = ::socket(family, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC,
                            family == AF_INET6 ? int(IPPROTO_ICMPV6) : int(IPPROTO_ICMP));
    return fd >= 0 ? fd : -errno;
}

Status LinuxEchoService::adoptRaw(int fd, int fd6)
{
    if (m_v4.fd >= 0 || m_helper)
        return Error{EBUSY, QStringLiteral("the echo service already has its socket")};
    attach(fd, SocketKind::Raw);
    if (fd6 >= 0)
        attachTo(m_v6, fd6, AF_INET6);
    else
        m_v6.openErrno = EAFNOSUPPORT;
    return ok();
}

Status LinuxEchoService::open()
{
    if (m_v4.fd >= 0 || m_helper)
        return ok();
    const auto tries = [this](SocketKind kind) { return m_wanted == kind || m_wanted == SocketKind::Automatic; };
    int datagramErrno = 0;
    int rawErrno = 0;
    if (tries(SocketKind::Datagram)) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (fd >= 0) {
            attach(fd, SocketKind::Datagram);
            openV6(SocketKind::Datagram);
            return ok();
        }
        datagramErrno = errno;
    }
    if (tries(SocketKind::Raw)) {
        const int fd = openRawSocket();
        if (fd >= 0) {
            attach(fd, SocketKind::Raw);
            openV6(SocketKind::Raw);
            return ok();
        }
        rawErrno = -fd;
    }
    Error helperError;
    if (tries(SocketKind::Helper)) {
        auto helper = std::make_unique<ProbeHelperEchoService>(m_helperProgram);
        // What the helper reports later reads like a failure found here.
        helper->setFailureText([datagramErrno, rawErrno, program = m_helperProgram](const Error &error) {
            return openFailure(datagramErrno, rawErrno, program, error).message;
        });
        const Status started = helper->start();
        if (started) {
            m_helper = std::move(helper);
            m_openKind = SocketKind::Helper;
            return ok();
        }
        helperError = started.error();
    }
    return openFailure(datagramErrno, rawErrno, m_helperProgram, helperError);
}

void LinuxEchoService::openV6(SocketKind kind)
{
    // The same kind as IPv4 (ping_group_range governs both datagram kinds); a system without
    // IPv6 refuses the family, and IPv6 requests then find no route.
    const int fd = kind == SocketKind::Datagram
                       ? ::socket(AF_INET6, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMPV6)
                       : openRawSocket(AF_INET6);
    if (fd < 0) {
        m_v6.openErrno = kind == SocketKind::Datagram ? errno : -fd;
        return;
    }
    attachTo(m_v6, fd, AF_INET6);
}

void LinuxEchoService::attach(int fd, SocketKind kind)
{
    m_openKind = kind;
    if (kind == SocketKind::Raw)
        m_identifier = nextRawIdentifier();
    m_buffer.resize(ReceiveBufferSize);
    attachTo(m_v4, fd, AF_INET);
}

void LinuxEchoService::attachTo(Channel &channel, int fd, int family)
{
    channel.fd = fd;
    channel.family = family;
    const bool raw = m_openKind == SocketKind::Raw;
    if (family == AF_INET) {
        if (!raw) {
            // Router errors are queued for us to read; the TTL of each reply comes along.
            setInt(fd, SOL_IP, IP_RECVERR, 1);
            setInt(fd, SOL_IP, IP_RECVTTL, 1);
        } else {
            wire::setRawEchoFilter(fd, AF_INET);
        }
        // No DF bit, as the echo options ask (flags 0): large echoes are fragmented, not refused.
        setInt(fd, SOL_IP, IP_MTU_DISCOVER, IP_PMTUDISC_DONT);
    } else {
        if (!raw) {
            setInt(fd, SOL_IPV6, IPV6_RECVERR, 1);
        } else {
            wire::setRawEchoFilter(fd, AF_INET6);   // the kernel checks every checksum
        }
        // The hop limit of every answer, where IPv4 has its TTL.
        setInt(fd, SOL_IPV6, IPV6_RECVHOPLIMIT, 1);
    }
    // The kernel's receive time comes with every answer (both queues), in the real-time clock.
    // When this is the host's first stamping socket, the kernel turns stamping on a moment later;
    // answers received before that are stamped when read.
    setInt(fd, SOL_SOCKET, SO_TIMESTAMPNS, 1);
    // Room for several of the largest replies at once.
    setInt(fd, SOL_SOCKET, SO_RCVBUF, 4 * int(ReceiveBufferSize));
    channel.notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(channel.notifier, &QSocketNotifier::activated, this, [this, &channel] { readAll(channel); });
}

Status LinuxEchoService::send(const EchoRequest &request, QObject *context, Callback done)
{
    if (Status opened = open(); !opened)
        return opened;
    if (m_helper)
        return m_helper->send(request, context, std::move(done));
    if (!context)
        context = this;

    EchoReply reply;
    if (request.data.size() > icmp::MaxEchoData || request.ttl < 1 || request.ttl > 255) {
        reply.status = EchoBadRequest;
        answerLater(context, std::move(done), reply);
        return ok();
    }
    if (m_pending.size() > 0xffff) {
        reply.status = EchoNoResources;
        answerLater(context, std::move(done), reply);
        return ok();
    }
    // A sequence number no waiting request holds (they wrap after 65,536 requests).
    while (m_pending.count(m_nextSequence))
        ++m_nextSequence;
    const std::uint16_t sequence = m_nextSequence++;

    const Channel &channel = channelFor(request.address);
    if (channel.fd < 0) {
        reply.status = icmp::statusForErrno(channel.openErrno ? channel.openErrno : EAFNOSUPPORT);
        answerLater(context, std::move(done), reply);
        return ok();
    }
    const bool v6 = channel.family == AF_INET6;
    const QByteArray packet = v6 ? icmp::buildEchoRequest6(m_identifier, sequence, request.data)
                                 : icmp::buildEchoRequest(m_identifier, sequence, request.data);
    const std::int64_t sentUs = m_clock.nowMicroseconds();
    const std::int64_t sentRealNs = realTimeNs();
    const int set = v6 ? setInt(channel.fd, SOL_IPV6, IPV6_UNICAST_HOPS, request.ttl)
                       : setInt(channel.fd, SOL_IP, IP_TTL, request.ttl);
    int error = set == 0 ? 0 : errno;
    // A router error for an earlier request also leaves a pending socket error, and a send
    // fails with it instead of sending. Clear it first; should one arrive between the clear and
    // the send, the second attempt goes through. A real local failure fails both.
    if (error == 0) {
        clearPendingError(channel);
        error = sendPacket(channel, packet, request.address);
        if (error != 0) {
            clearPendingError(channel);
            error = sendPacket(channel, packet, request.address);
        }
    }
    // With IPv6 switched off (disable_ipv6) there is no source address to send from.
    if (v6 && error == EADDRNOTAVAIL)
        error = ENETUNREACH;
    if (error != 0) {
        reply.status = icmp::statusForErrno(error);
        answerLater(context, std::move(done), reply);
        return ok();
    }
    const std::int64_t timeoutUs = std::int64_t(std::max(request.timeoutMs, 0)) * 1000;
    m_pending[sequence] = Pending{request.address, sentUs, sentRealNs, sentUs + timeoutUs, context,
                                  std::move(done)};
    armTimer();
    return ok();
}

int LinuxEchoService::sendPacket(const Channel &channel, const QByteArray &packet, const IpAddress &address)
{
    sockaddr_in to{};
    sockaddr_in6 to6{};
    const sockaddr *target = reinterpret_cast<const sockaddr *>(&to);
    socklen_t targetSize = sizeof to;
    if (channel.family == AF_INET6) {
        to6.sin6_family = AF_INET6;
        std::memcpy(&to6.sin6_addr, address.bytes().data(), sizeof to6.sin6_addr);
        to6.sin6_scope_id = address.scopeId();
        target = reinterpret_cast<const sockaddr *>(&to6);
        targetSize = sizeof to6;
    } else {
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(address.v4());
    }
    for (;;) {
        if (::sendto(channel.fd, packet.constData(), size_t(packet.size()), 0, target, targetSize) >= 0)
            return 0;
        if (errno != EINTR)
            return errno;
    }
}

void LinuxEchoService::clearPendingError(const Channel &channel)
{
    int error = 0;
    socklen_t size = sizeof error;
    ::getsockopt(channel.fd, SOL_SOCKET, SO_ERROR, &error, &size);
}

void LinuxEchoService::readAll(Channel &channel)
{
    // The error queue first: an ICMP error also leaves a pending socket error, and reading the
    // queue keeps the notifier from firing for it again and again.
    int reads = 0;
    while (reads < ReadsPerActivation && m_openKind == SocketKind::Datagram && readOne(channel, true))
        ++reads;
    while (reads < ReadsPerActivation && readOne(channel, false))
        ++reads;
}

bool LinuxEchoService::readOne(Channel &channel, bool errorQueue)
{
    alignas(cmsghdr) char control[512];
    sockaddr_storage from{};
    iovec iov{m_buffer.data(), m_buffer.size()};
    msghdr msg{};
    msg.msg_name = &from;
    msg.msg_namelen = sizeof from;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(channel.fd, &msg, MSG_DONTWAIT | (errorQueue ? MSG_ERRQUEUE : 0));
    if (n < 0)
        // EAGAIN: drained. Anything else is a socket error already reported (or to be reported)
        // through the error queue; the read consumed it, so try again.
        return errno != EAGAIN && errno != EWOULDBLOCK;
    if (msg.msg_flags & MSG_TRUNC)
        return true;     // cannot happen with a whole-datagram buffer; never trust a cut packet

    IpAddress source;
    if (from.ss_family == AF_INET6) {
        const auto &sin6 = reinterpret_cast<const sockaddr_in6 &>(from);
        source = IpAddress::fromV6(&sin6.sin6_addr, sin6.sin6_scope_id);
    } else if (from.ss_family == AF_INET) {
        source = IpAddress(ntohl(reinterpret_cast<const sockaddr_in &>(from).sin_addr.s_addr));
    }
    const QByteArrayView payload(m_buffer.data(), n);
    const QByteArrayView ancillary(control, qsizetype(msg.msg_controllen));
    const bool v6 = channel.family == AF_INET6;
    if (v6 && from.ss_family != AF_INET6)
        return true;
    std::optional<icmp::Answer> answer;
    if (m_openKind == SocketKind::Raw)
        answer = v6 ? icmp::parseRawPacket6(payload, ancillary, source) : icmp::parseRawPacket(payload, ancillary);
    else if (errorQueue)   // the source address of an error-queue entry is the request's destination
        answer = icmp::parseErrorQueueMessage(payload, ancillary, source);
    else
        answer = icmp::parseDatagramReply(payload, ancillary, source);
    // A raw socket sees the echoes of other programs and other services: only our identifier
    // counts. A datagram socket only receives answers to its own identifier.
    if (!answer || (m_openKind == SocketKind::Raw && answer->identifier != m_identifier))
        return true;
    complete(*answer);
    return true;
}

void LinuxEchoService::complete(const icmp::Answer &answer)
{
    const auto it = m_pending.find(answer.sequence);
    // A late or duplicate answer to a request already ended, or one about another destination
    // (another program's echo that happens to share our identifier, or a forgery).
    if (it == m_pending.end() || it->second.address != answer.requestedAddress)
        return;
    Pending pending = std::move(it->second);
    m_pending.erase(it);

    EchoReply reply;
    reply.address = answer.from;
    reply.status = answer.status;
    reply.dataSize = answer.dataSize;
    reply.ttl = answer.ttl;
    // From the send to the kernel's receive time, both on the real-time clock. Should that clock
    // have been set in between, the result leaves [0, time waited] and the steady clock's time
    // waited stands instead. Microseconds measured, whole milliseconds reported (truncated, so
    // loopback shows 0).
    const std::int64_t waitedUs = m_clock.nowMicroseconds() - pending.sentUs;
    const std::int64_t kernelUs = (answer.receivedNs - pending.sentRealNs) / 1000;
    const bool kernelTimeFits = answer.receivedNs != 0 && kernelUs >= 0 && kernelUs <= waitedUs;
    reply.roundTripMs = int((kernelTimeFits ? kernelUs : waitedUs) / 1000);
    if (pending.context)
        answerLater(pending.context, std::move(pending.done), reply);
    armTimer();
}

void LinuxEchoService::answerLater(QObject *context, Callback done, EchoReply reply)
{
    // Queued, so the callback may send again or destroy this service; dropped by Qt when the
    // context dies first.
    QMetaObject::invokeMethod(
        context, [done = std::move(done), reply] { done(reply); }, Qt::QueuedConnection);
}

void LinuxEchoService::expire()
{
    const std::int64_t now = m_clock.nowMicroseconds();
    std::vector<std::uint16_t> due;
    for (const auto &[sequence, pending] : m_pending) {
        if (pending.deadlineUs <= now)
            due.push_back(sequence);
    }
    for (const std::uint16_t sequence : due) {
        Pending pending = std::move(m_pending[sequence]);
        m_pending.erase(sequence);
        EchoReply reply;    // status time-out, no address
        reply.roundTripMs = int((now - pending.sentUs) / 1000);
        if (pending.context)
            answerLater(pending.context, std::move(pending.done), reply);
    }
    armTimer();
}

void LinuxEchoService::armTimer()
{
    if (m_pending.empty()) {
        m_deadline.stop();
        return;
    }
    std::int64_t earliest = m_pending.begin()->second.deadlineUs;
    for (const auto &entry : m_pending)
        earliest = std::min(earliest, entry.second.deadlineUs);
    const std::int64_t waitUs = std::max<std::int64_t>(earliest - m_clock.nowMicroseconds(), 0);
    m_deadline.start(int((waitUs + 999) / 1000));
}

} // namespace platform
