#include "platform/linux/icmp/echoprobe/ProbeServer.h"

#include "platform/EchoStatus.h"

#include "platform/linux/icmp/wire/RawEchoFilter.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>

namespace probe = platform::probe;
namespace wire = platform::wire;

namespace {

constexpr size_t ReceiveBufferSize = 65536;
// Answers read per wake-up, so a flood on the raw socket cannot starve the requests.
constexpr int ReadsPerWake = 64;

int setInt(int fd, int level, int option, int value)
{
    return ::setsockopt(fd, level, option, &value, sizeof value);
}

std::int64_t clockNs(clockid_t clock)
{
    timespec now{};
    ::clock_gettime(clock, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

} // namespace

std::int64_t steadyMicroseconds() { return clockNs(CLOCK_MONOTONIC) / 1000; }
std::int64_t realTimeNanoseconds() { return clockNs(CLOCK_REALTIME); }

ProbeServer::ProbeServer(int rawSocket, int rawSocket6, int input, int output, std::uint16_t identifier,
                         probe::ProbeBudget probes, probe::ProbeBudget bytes)
    : m_raw(rawSocket), m_raw6(rawSocket6), m_input(input), m_output(output), m_identifier(identifier),
      m_probes(probes), m_bytes(bytes), m_buffer(ReceiveBufferSize)
{
    // No DF bit: large echoes are fragmented, not refused.
    setInt(m_raw, SOL_IP, IP_MTU_DISCOVER, IP_PMTUDISC_DONT);
    if (m_raw6 >= 0)
        setInt(m_raw6, SOL_IPV6, IPV6_RECVHOPLIMIT, 1);   // where IPv4 has its TTL
    // The kernel's receive time comes with every answer. Room for several of the largest
    // replies at once.
    for (const int fd : {m_raw, m_raw6}) {
        if (fd < 0)
            continue;
        wire::setRawEchoFilter(fd, fd == m_raw ? AF_INET : AF_INET6);
        setInt(fd, SOL_SOCKET, SO_TIMESTAMPNS, 1);
        setInt(fd, SOL_SOCKET, SO_RCVBUF, 4 * int(ReceiveBufferSize));
    }
}

ProbeServer::~ProbeServer()
{
    ::close(m_raw);
    if (m_raw6 >= 0)
        ::close(m_raw6);
}

int ProbeServer::run()
{
    while (!m_outputGone && !(m_inputClosed && m_waiting.empty())) {
        // A negative descriptor is left out by poll.
        pollfd fds[3] = {{m_raw, POLLIN, 0}, {m_raw6, POLLIN, 0}, {m_input, short(m_inputClosed ? 0 : POLLIN), 0}};
        const int n = ::poll(fds, m_inputClosed ? 2 : 3, pollTimeoutMs());
        if (n < 0 && errno != EINTR)
            return 1;
        if (n > 0 && fds[0].revents)
            readAnswers(m_raw, false);
        if (n > 0 && fds[1].revents)
            readAnswers(m_raw6, true);
        if (n > 0 && !m_inputClosed && fds[2].revents)
            readInput();
        expire();
    }
    return m_outputGone ? 1 : 0;
}

void ProbeServer::readInput()
{
    char chunk[4096];
    const ssize_t n = ::read(m_input, chunk, sizeof chunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (n <= 0) {
        m_inputClosed = true;
        return;
    }
    m_lines.append(std::string_view(chunk, size_t(n)));
    std::string line;
    for (auto next = m_lines.next(line); next != probe::LineSplitter::Next::None; next = m_lines.next(line)) {
        if (next == probe::LineSplitter::Next::Overlong)
            write(probe::formatRefusal(0, "invalid-argument"));
        else
            handleLine(line);
    }
}

void ProbeServer::handleLine(std::string_view line)
{
    const probe::ParsedRequest parsed = probe::parseRequest(line);
    if (!parsed.request) {
        write(probe::formatRefusal(parsed.token, parsed.refusal));
        return;
    }
    const probe::Request request = *parsed.request;
    const bool tokenWaiting = std::any_of(m_waiting.begin(), m_waiting.end(),
                                          [&](const auto &entry) { return entry.second.token == request.token; });
    if (tokenWaiting) {
        write(probe::formatRefusal(request.token, "invalid-argument"));
        return;
    }
    if (m_waiting.size() >= size_t(probe::MaxWaitingProbes)) {
        write(probe::formatRefusal(request.token, "probes-exhausted"));
        return;
    }
    // Both budgets are asked before either is spent, so a refused probe costs nothing.
    const std::int64_t now = steadyMicroseconds();
    probe::ProbeBudget probes = m_probes;
    probe::ProbeBudget bytes = m_bytes;
    if (!probes.take(now) || !bytes.take(now, request.size)) {
        write(probe::formatRefusal(request.token, "rate-limited"));
        return;
    }
    m_probes = probes;
    m_bytes = bytes;

    while (m_waiting.count(m_nextSequence))
        ++m_nextSequence;
    const std::uint16_t sequence = m_nextSequence++;
    const std::int64_t sentUs = steadyMicroseconds();
    const std::int64_t sentRealNs = realTimeNanoseconds();
    if (const int error = send(request, sequence); error != 0) {
        probe::Reply failed{request.token, 0, wire::statusForErrno(error), 0, 0, 0};
        failed.v6 = request.v6;
        write(probe::formatReply(failed));
        return;
    }
    m_waiting[sequence] = Waiting{request.token, request.v6, request.address, request.address6, sentUs, sentRealNs,
                                  sentUs + std::int64_t(request.timeoutMs) * 1000};
}

int ProbeServer::send(const probe::Request &request, std::uint16_t sequence)
{
    if (request.v6 && m_raw6 < 0)
        return -m_raw6;
    // The echo data is spaces: no byte of the caller's choice goes out. An ICMPv6 checksum is
    // the kernel's to fill in.
    const std::string data(size_t(request.size), ' ');
    const std::string packet = request.v6 ? wire::buildEchoRequest6(m_identifier, sequence, data)
                                          : wire::buildEchoRequest(m_identifier, sequence, data);
    sockaddr_in to{};
    sockaddr_in6 to6{};
    const sockaddr *target = reinterpret_cast<const sockaddr *>(&to);
    socklen_t targetSize = sizeof to;
    int fd = m_raw;
    int set = 0;
    if (request.v6) {
        to6.sin6_family = AF_INET6;
        std::memcpy(&to6.sin6_addr, request.address6.bytes.data(), sizeof to6.sin6_addr);
        to6.sin6_scope_id = request.address6.scope;
        target = reinterpret_cast<const sockaddr *>(&to6);
        targetSize = sizeof to6;
        fd = m_raw6;
        set = setInt(fd, SOL_IPV6, IPV6_UNICAST_HOPS, request.ttl);
    } else {
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(request.address);
        set = setInt(fd, SOL_IP, IP_TTL, request.ttl);
    }
    if (set != 0)
        return errno;
    while (::sendto(fd, packet.data(), packet.size(), 0, target, targetSize) < 0) {
        if (errno != EINTR)
            // With IPv6 switched off (disable_ipv6) there is no source address to send from.
            return request.v6 && errno == EADDRNOTAVAIL ? ENETUNREACH : errno;
    }
    return 0;
}

void ProbeServer::readAnswers(int socket, bool v6)
{
    for (int reads = 0; reads < ReadsPerWake; ++reads) {
        alignas(cmsghdr) char control[512];
        sockaddr_in6 from{};
        iovec iov{m_buffer.data(), m_buffer.size()};
        msghdr msg{};
        msg.msg_name = &from;
        msg.msg_namelen = sizeof from;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        const ssize_t n = ::recvmsg(socket, &msg, MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return;
            continue;   // a socket error, consumed by the read
        }
        if (msg.msg_flags & MSG_TRUNC)
            continue;
        const std::string_view packet(m_buffer.data(), size_t(n));
        const std::string_view ancillary(control, msg.msg_controllen);
        std::optional<wire::Answer> parsed;
        if (!v6) {
            parsed = wire::parseRawPacket(packet, ancillary);
        } else if (from.sin6_family == AF_INET6) {
            wire::Address6 source;
            std::memcpy(source.bytes.data(), &from.sin6_addr, source.bytes.size());
            source.scope = from.sin6_scope_id;
            parsed = wire::parseRawPacket6(packet, ancillary, source);
        }
        // The echoes of other programs share the socket: only our identifier counts.
        if (parsed && parsed->identifier == m_identifier)
            answer(*parsed, v6);
    }
}

void ProbeServer::answer(const wire::Answer &parsed, bool v6)
{
    const auto it = m_waiting.find(parsed.sequence);
    // Late, duplicate, or about another destination (someone else's echo, or a forgery).
    if (it == m_waiting.end() || it->second.v6 != v6)
        return;
    const Waiting &w = it->second;
    // A scope tells link-local addresses apart where both sides know it.
    const std::uint32_t scope = w.address6.scope, answerScope = parsed.requestedAddress6.scope;
    const bool sameDestination = v6 ? w.address6.bytes == parsed.requestedAddress6.bytes
                                          && (scope == 0 || answerScope == 0 || scope == answerScope)
                                    : w.address == parsed.requestedAddress;
    if (!sameDestination)
        return;
    const Waiting waiting = w;
    m_waiting.erase(it);
    // From the send to the kernel's receive time when that time is plausible, else to now.
    const std::int64_t waitedUs = steadyMicroseconds() - waiting.sentUs;
    const std::int64_t kernelUs = (parsed.receivedNs - waiting.sentRealNs) / 1000;
    const bool kernelTimeFits = parsed.receivedNs != 0 && kernelUs >= 0 && kernelUs <= waitedUs;
    const int roundTripMs = int((kernelTimeFits ? kernelUs : waitedUs) / 1000);
    probe::Reply reply{waiting.token, parsed.from, parsed.status, roundTripMs, parsed.dataSize, parsed.ttl};
    reply.v6 = v6;
    reply.from6 = parsed.from6;
    write(probe::formatReply(reply));
}

void ProbeServer::expire()
{
    const std::int64_t now = steadyMicroseconds();
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        if (it->second.deadlineUs > now) {
            ++it;
            continue;
        }
        const int waitedMs = int((now - it->second.sentUs) / 1000);
        probe::Reply timedOut{it->second.token, 0, platform::EchoTimedOut, waitedMs, 0, 0};
        timedOut.v6 = it->second.v6;
        write(probe::formatReply(timedOut));
        it = m_waiting.erase(it);
    }
}

int ProbeServer::pollTimeoutMs() const
{
    if (m_waiting.empty())
        return -1;
    std::int64_t earliest = m_waiting.begin()->second.deadlineUs;
    for (const auto &entry : m_waiting)
        earliest = std::min(earliest, entry.second.deadlineUs);
    const std::int64_t waitUs = std::max<std::int64_t>(earliest - steadyMicroseconds(), 0);
    return int((waitUs + 999) / 1000);
}

void ProbeServer::write(const std::string &text)
{
    // Blocking: a reader that stops reading holds the helper, never its memory.
    std::string_view left = text;
    while (!left.empty() && !m_outputGone) {
        const ssize_t n = ::write(m_output, left.data(), left.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {   // the monitor is gone
            m_outputGone = true;
            return;
        }
        left.remove_prefix(size_t(n));
    }
}
