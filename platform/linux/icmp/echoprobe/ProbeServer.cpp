#include "platform/linux/icmp/echoprobe/ProbeServer.h"

#include "platform/EchoStatus.h"

#include <arpa/inet.h>
#include <linux/icmp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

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

ProbeServer::ProbeServer(int rawSocket, int input, int output, std::uint16_t identifier,
                         probe::ProbeBudget probes, probe::ProbeBudget bytes)
    : m_raw(rawSocket), m_input(input), m_output(output), m_identifier(identifier), m_probes(probes),
      m_bytes(bytes), m_buffer(ReceiveBufferSize)
{
    // The raw socket sees every ICMP message of the host; keep only what can answer an echo.
    icmp_filter filter{};
    filter.data = ~((1U << ICMP_ECHOREPLY) | (1U << ICMP_DEST_UNREACH) | (1U << ICMP_SOURCE_QUENCH)
                    | (1U << ICMP_TIME_EXCEEDED) | (1U << ICMP_PARAMETERPROB));
    ::setsockopt(m_raw, SOL_RAW, ICMP_FILTER, &filter, sizeof filter);
    // No DF bit: large echoes are fragmented, not refused. The kernel's receive time comes with
    // every answer. Room for several of the largest replies at once.
    setInt(m_raw, SOL_IP, IP_MTU_DISCOVER, IP_PMTUDISC_DONT);
    setInt(m_raw, SOL_SOCKET, SO_TIMESTAMPNS, 1);
    setInt(m_raw, SOL_SOCKET, SO_RCVBUF, 4 * int(ReceiveBufferSize));
}

ProbeServer::~ProbeServer() { ::close(m_raw); }

int ProbeServer::run()
{
    while (!m_outputGone && !(m_inputClosed && m_waiting.empty())) {
        pollfd fds[2] = {{m_raw, POLLIN, 0}, {m_input, short(m_inputClosed ? 0 : POLLIN), 0}};
        const int n = ::poll(fds, m_inputClosed ? 1 : 2, pollTimeoutMs());
        if (n < 0 && errno != EINTR)
            return 1;
        if (n > 0 && fds[0].revents)
            readAnswers();
        if (n > 0 && !m_inputClosed && fds[1].revents)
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
    // The echo data is spaces: no byte of the caller's choice goes out.
    const std::string packet = wire::buildEchoRequest(m_identifier, sequence, std::string(size_t(request.size), ' '));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(request.address);
    int error = setInt(m_raw, SOL_IP, IP_TTL, request.ttl) == 0 ? 0 : errno;
    const std::int64_t sentUs = steadyMicroseconds();
    const std::int64_t sentRealNs = realTimeNanoseconds();
    while (error == 0
           && ::sendto(m_raw, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to) < 0) {
        if (errno != EINTR)
            error = errno;
    }
    if (error != 0) {
        write(probe::formatReply({request.token, 0, wire::statusForErrno(error), 0, 0, 0}));
        return;
    }
    m_waiting[sequence] = Waiting{request.token, request.address, sentUs, sentRealNs,
                                  sentUs + std::int64_t(request.timeoutMs) * 1000};
}

void ProbeServer::readAnswers()
{
    for (int reads = 0; reads < ReadsPerWake; ++reads) {
        alignas(cmsghdr) char control[512];
        iovec iov{m_buffer.data(), m_buffer.size()};
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        const ssize_t n = ::recvmsg(m_raw, &msg, MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return;
            continue;   // a socket error, consumed by the read
        }
        if (msg.msg_flags & MSG_TRUNC)
            continue;
        const auto parsed = wire::parseRawPacket(std::string_view(m_buffer.data(), size_t(n)),
                                                 std::string_view(control, msg.msg_controllen));
        // The echoes of other programs share the socket: only our identifier counts.
        if (parsed && parsed->identifier == m_identifier)
            answer(*parsed);
    }
}

void ProbeServer::answer(const wire::Answer &parsed)
{
    const auto it = m_waiting.find(parsed.sequence);
    // Late, duplicate, or about another destination (someone else's echo, or a forgery).
    if (it == m_waiting.end() || it->second.address != parsed.requestedAddress)
        return;
    const Waiting waiting = it->second;
    m_waiting.erase(it);
    // From the send to the kernel's receive time when that time is plausible, else to now.
    const std::int64_t waitedUs = steadyMicroseconds() - waiting.sentUs;
    const std::int64_t kernelUs = (parsed.receivedNs - waiting.sentRealNs) / 1000;
    const bool kernelTimeFits = parsed.receivedNs != 0 && kernelUs >= 0 && kernelUs <= waitedUs;
    const int roundTripMs = int((kernelTimeFits ? kernelUs : waitedUs) / 1000);
    write(probe::formatReply({waiting.token, parsed.from, parsed.status, roundTripMs, parsed.dataSize, parsed.ttl}));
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
        write(probe::formatReply({it->second.token, 0, platform::EchoTimedOut, waitedMs, 0, 0}));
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
