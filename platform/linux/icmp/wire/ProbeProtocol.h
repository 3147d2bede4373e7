#pragma once

#include "platform/linux/icmp/wire/IcmpWire.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The line protocol between the monitor and its privileged probe helper (echoprobe). Pure
// functions and a line splitter, no I/O, so that every malformed input can be fed in tests.
//
//   request:  TOKEN send-probe ip-4 A.B.C.D ttl N size N timeout MS
//             TOKEN send-probe ip-6 IPV6 ttl N size N timeout MS
//   answers:  0 ready                       the helper holds its raw sockets and nothing else
//             0 raw-socket-refused ERRNO    it could not open one (it then ends)
//             0 too-many-copies             this user runs MaxCopiesPerUser helpers already
//                                           (it then ends)
//             TOKEN reply ip-4 A.B.C.D status N round-trip-ms N size N ttl N
//             TOKEN reply ip-6 IPV6 status N round-trip-ms N size N ttl N
//             TOKEN invalid-argument        a malformed or out-of-range request (TOKEN 0 when
//                                           the line had no readable token)
//             TOKEN unknown-command
//             TOKEN probes-exhausted        too many probes waiting
//             TOKEN rate-limited            probes asked for faster than the helper sends them
// Fields are separated by one space; numbers are plain decimal digits. IPV6 is an IPv6 address
// in a text form inet_pton reads, optionally followed by "%" and the interface index (never a
// name) a link-local address needs; a reply's family is its request's, and a time-out names the
// unspecified address (0.0.0.0 or ::). For ip-6, ttl is the hop limit. The echo data of a probe
// is `size` spaces: no bytes of the caller's choice cross into the privileged process.
namespace platform::probe {

constexpr std::size_t MaxLineBytes = 4096;      // of one line, newline excluded
constexpr std::uint32_t MaxToken = 999'999'999;
constexpr int MaxTtl = 255;
constexpr int MaxSize = 65500;                  // echo data bytes
constexpr int MaxTimeoutMs = 60'000;
constexpr int MaxWaitingProbes = 1024;
// What one helper may send: a small burst, then what a normal user's ping may send (one every
// 2 ms), and no more than a megabyte of echo data a second, so the helper is no flood tool.
// A helper starts with both budgets empty and says "ready" only once they have filled, so a
// loop that restarts it gains nothing: each copy's probes are paid for by the time it has run.
// With at most MaxCopiesPerUser copies at once, what one user can send through helpers is at
// most that many times the rate of one.
constexpr int ProbeBurst = 16;
constexpr int ProbesPerSecond = 500;
constexpr int ByteBurst = 2 * 65536;            // echo data bytes; two of the largest probes
constexpr int BytesPerSecond = 1 << 20;
constexpr int MaxCopiesPerUser = 4;             // two windows of two monitors

struct Request {
    std::uint32_t token = 0;        // 1..MaxToken
    std::uint32_t address = 0;      // IPv4, host byte order (ip-4)
    int ttl = 0;                    // 1..255
    int size = 0;                   // 0..MaxSize
    int timeoutMs = 0;              // 1..MaxTimeoutMs
    bool v6 = false;                // ip-6: the destination is address6
    wire::Address6 address6;        // scope: interface index, 0 for none
};

// The outcome of reading one request line: a request, or a refusal to send back.
struct ParsedRequest {
    std::uint32_t token = 0;        // 0 when the line has no readable token
    std::optional<Request> request;
    std::string_view refusal;       // "invalid-argument" or "unknown-command" when refused
};

ParsedRequest parseRequest(std::string_view line);
std::string formatRequest(const Request &request);

struct Reply {
    std::uint32_t token = 0;
    std::uint32_t from = 0;         // who answered, host byte order; 0.0.0.0 after a time-out
    int status = 0;                 // echo status number
    int roundTripMs = 0;
    int size = 0;                   // echo data bytes in the reply
    int ttl = 0;                    // time-to-live (hop limit) of the answering packet
    bool v6 = false;                // an answer to an ip-6 request: who answered is from6
    wire::Address6 from6;
};

std::string formatReply(const Reply &reply);
std::string formatRefusal(std::uint32_t token, std::string_view refusal);

// What the helper said, as the monitor reads it: a reply, or a word with its token and an
// optional number (ready, raw-socket-refused ERRNO, invalid-argument, ...).
struct Answer {
    std::uint32_t token = 0;
    std::optional<Reply> reply;
    std::string word;
    int number = 0;
};
std::optional<Answer> parseAnswer(std::string_view line);

// A token bucket: `capacity` units (probes or bytes) at once, refilled at `perSecond`, starting
// full or empty. Times are microseconds on a monotonic clock.
class ProbeBudget {
public:
    enum class Start { Full, Empty };
    ProbeBudget(int capacity, int perSecond, std::int64_t nowUs, Start start = Start::Full);
    // True (and `amount` spent) when that much may go out now.
    bool take(std::int64_t nowUs, int amount = 1);
    // Microseconds from nowUs until the bucket is full again.
    std::int64_t untilFullUs(std::int64_t nowUs) const;

private:
    std::int64_t m_capacityMicro;   // in millionths of a probe
    std::int64_t m_perSecond;
    std::int64_t m_levelMicro;
    std::int64_t m_lastUs;
};

// Splits a byte stream into lines. A line longer than MaxLineBytes is dropped whole, up to its
// newline, and reported once as overlong, so a flood without newlines cannot grow memory.
class LineSplitter {
public:
    void append(std::string_view bytes);
    enum class Next { None, Line, Overlong };
    // The next complete line (without its newline) into `line`.
    Next next(std::string &line);

private:
    std::string m_buffer;
    std::size_t m_scanned = 0;      // bytes of m_buffer known to hold no newline
    bool m_discarding = false;      // inside an overlong line: drop up to its newline
};

} // namespace platform::probe
