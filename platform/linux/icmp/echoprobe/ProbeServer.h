#pragma once

#include "platform/linux/icmp/wire/IcmpWire.h"
#include "platform/linux/icmp/wire/ProbeProtocol.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The helper's side of the probe protocol, on libc alone: reads request lines from one
// descriptor, sends each probe on its raw ICMP or ICMPv6 socket and writes one answer line per
// request to another: the reply or router error that names the probe, or a time-out. Anything malformed or
// out of range is refused with a line of its own and sends nothing, and so is a probe beyond the
// waiting limit or the budgets (ProbeBudget). One poll loop; when the input closes, it ends as
// soon as every probe is answered.
class ProbeServer {
public:
    // rawSocket: a non-blocking raw ICMP socket; rawSocket6 the same for ICMPv6, or -errno where
    // none could be opened (ip-6 requests are then answered with that failure). The server sets
    // their options and owns them.
    // identifier: the echo identifier of our probes (a raw socket sees the host's ICMP).
    // Both budgets start as they are given; probes of both families spend them.
    ProbeServer(int rawSocket, int rawSocket6, int input, int output, std::uint16_t identifier,
                platform::probe::ProbeBudget probes, platform::probe::ProbeBudget bytes);
    ~ProbeServer();
    ProbeServer(const ProbeServer &) = delete;
    ProbeServer &operator=(const ProbeServer &) = delete;

    // Serves until done: 0 when the input closed and every probe was answered, 1 when the
    // output is gone or polling failed.
    int run();

    // Handles one request line (without its newline).
    void handleLine(std::string_view line);

private:
    struct Waiting {
        std::uint32_t token = 0;
        bool v6 = false;
        std::uint32_t address = 0;
        platform::wire::Address6 address6;
        std::int64_t sentUs = 0;        // steady clock
        std::int64_t sentRealNs = 0;    // real-time clock, to compare with the kernel's receive time
        std::int64_t deadlineUs = 0;
    };

    void readInput();
    int send(const platform::probe::Request &request, std::uint16_t sequence);   // 0 or errno
    void readAnswers(int socket, bool v6);
    void answer(const platform::wire::Answer &answer, bool v6);
    void expire();
    int pollTimeoutMs() const;
    void write(const std::string &text);

    int m_raw;
    int m_raw6;                                     // or -errno
    int m_input;
    int m_output;
    std::uint16_t m_identifier;
    std::uint16_t m_nextSequence = 0;
    platform::probe::ProbeBudget m_probes;
    platform::probe::ProbeBudget m_bytes;
    platform::probe::LineSplitter m_lines;
    std::map<std::uint16_t, Waiting> m_waiting;     // by sequence
    std::vector<char> m_buffer;                     // one whole IPv4 datagram
    bool m_inputClosed = false;
    bool m_outputGone = false;
};

// Clocks the helper uses, in microseconds (steady) and nanoseconds (real time).
std::int64_t steadyMicroseconds();
std::int64_t realTimeNanoseconds();
