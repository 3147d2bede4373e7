#include "platform/linux/icmp/wire/ProbeProtocol.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <array>
#include <charconv>

namespace platform::probe {

namespace {

constexpr std::string_view InvalidArgument = "invalid-argument";
constexpr std::string_view UnknownCommand = "unknown-command";

// Up to N fields separated by single spaces; false when there are more, or an empty one.
template <std::size_t N>
bool splitFields(std::string_view line, std::array<std::string_view, N> &fields, std::size_t &count)
{
    count = 0;
    while (true) {
        if (count == N)
            return false;
        const std::size_t space = line.find(' ');
        fields[count++] = line.substr(0, space);
        if (fields[count - 1].empty())
            return false;
        if (space == std::string_view::npos)
            return true;
        line.remove_prefix(space + 1);
    }
}

// Plain decimal digits (no sign, no blanks), at most nine of them, within [low, high].
std::optional<std::uint32_t> number(std::string_view text, std::uint32_t low, std::uint32_t high)
{
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    std::uint32_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<std::uint32_t> ipv4(std::string_view text)
{
    if (text.size() > 15)
        return std::nullopt;
    char copy[16] = {};
    text.copy(copy, text.size());
    in_addr address{};
    if (::inet_pton(AF_INET, copy, &address) != 1)
        return std::nullopt;
    return ntohl(address.s_addr);
}

std::string dotted(std::uint32_t address)
{
    return std::to_string(address >> 24) + '.' + std::to_string((address >> 16) & 0xff) + '.'
           + std::to_string((address >> 8) & 0xff) + '.' + std::to_string(address & 0xff);
}

// inet_pton's IPv6 text, then optionally "%" and an interface index.
std::optional<wire::Address6> ipv6(std::string_view text)
{
    wire::Address6 address;
    const std::size_t percent = text.find('%');
    if (percent != std::string_view::npos) {
        const auto scope = number(text.substr(percent + 1), 1, MaxToken);
        if (!scope)
            return std::nullopt;
        address.scope = *scope;
        text = text.substr(0, percent);
    }
    if (text.size() >= INET6_ADDRSTRLEN)
        return std::nullopt;
    char copy[INET6_ADDRSTRLEN] = {};
    text.copy(copy, text.size());
    if (::inet_pton(AF_INET6, copy, address.bytes.data()) != 1)
        return std::nullopt;
    return address;
}

std::string ipv6Text(const wire::Address6 &address)
{
    char text[INET6_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET6, address.bytes.data(), text, sizeof text);
    return address.scope ? std::string(text) + '%' + std::to_string(address.scope) : std::string(text);
}

// "ip-4 A.B.C.D" or "ip-6 IPV6", as two fields.
std::string addressFields(bool v6, std::uint32_t address, const wire::Address6 &address6)
{
    return v6 ? "ip-6 " + ipv6Text(address6) : "ip-4 " + dotted(address);
}

// Reads the family and address fields into either address; false when they are no address.
bool readAddress(std::string_view family, std::string_view text, bool &v6, std::uint32_t &address,
                 wire::Address6 &address6)
{
    v6 = family == "ip-6";
    if (v6) {
        const auto read = ipv6(text);
        if (read)
            address6 = *read;
        return read.has_value();
    }
    const auto read = family == "ip-4" ? ipv4(text) : std::nullopt;
    if (read)
        address = *read;
    return read.has_value();
}

} // namespace

ParsedRequest parseRequest(std::string_view line)
{
    ParsedRequest parsed;
    parsed.refusal = InvalidArgument;
    // Printable ASCII only: no tabs, carriage returns or NULs that could hide a second meaning.
    if (line.size() > MaxLineBytes)
        return parsed;
    for (const char c : line) {
        if (c < 0x20 || c > 0x7e)
            return parsed;
    }
    std::array<std::string_view, 10> f;
    std::size_t count = 0;
    const bool split = splitFields(line, f, count);
    if (count >= 1) {
        if (const auto token = number(f[0], 1, MaxToken))
            parsed.token = *token;
    }
    if (parsed.token == 0)
        return parsed;
    if (count >= 2 && !f[1].empty() && f[1] != "send-probe") {
        parsed.refusal = UnknownCommand;
        return parsed;
    }
    if (!split || count != f.size() || f[4] != "ttl" || f[6] != "size" || f[8] != "timeout")
        return parsed;
    Request request;
    const bool address = readAddress(f[2], f[3], request.v6, request.address, request.address6);
    const auto ttl = number(f[5], 1, MaxTtl);
    const auto size = number(f[7], 0, MaxSize);
    const auto timeout = number(f[9], 1, MaxTimeoutMs);
    if (!address || !ttl || !size || !timeout)
        return parsed;
    request.token = parsed.token;
    request.ttl = int(*ttl);
    request.size = int(*size);
    request.timeoutMs = int(*timeout);
    parsed.request = request;
    parsed.refusal = {};
    return parsed;
}

std::string formatRequest(const Request &r)
{
    return std::to_string(r.token) + " send-probe " + addressFields(r.v6, r.address, r.address6) + " ttl "
           + std::to_string(r.ttl) + " size " + std::to_string(r.size) + " timeout " + std::to_string(r.timeoutMs)
           + '\n';
}

std::string formatReply(const Reply &r)
{
    return std::to_string(r.token) + " reply " + addressFields(r.v6, r.from, r.from6) + " status "
           + std::to_string(r.status) + " round-trip-ms " + std::to_string(r.roundTripMs) + " size "
           + std::to_string(r.size) + " ttl " + std::to_string(r.ttl) + '\n';
}

std::string formatRefusal(std::uint32_t token, std::string_view refusal)
{
    return std::to_string(token) + ' ' + std::string(refusal) + '\n';
}

std::optional<Answer> parseAnswer(std::string_view line)
{
    std::array<std::string_view, 12> f;
    std::size_t count = 0;
    if (!splitFields(line, f, count) || count < 2)
        return std::nullopt;
    const auto token = number(f[0], 0, MaxToken);
    if (!token)
        return std::nullopt;
    Answer answer;
    answer.token = *token;
    answer.word = std::string(f[1]);
    if (answer.word == "reply") {
        if (count != 12 || f[4] != "status" || f[6] != "round-trip-ms" || f[8] != "size" || f[10] != "ttl")
            return std::nullopt;
        Reply reply;
        const bool from = readAddress(f[2], f[3], reply.v6, reply.from, reply.from6);
        const auto status = number(f[5], 0, 99999);
        const auto rtt = number(f[7], 0, 999'999'999);
        const auto size = number(f[9], 0, MaxSize);
        const auto ttl = number(f[11], 0, 255);
        if (!from || !status || !rtt || !size || !ttl)
            return std::nullopt;
        reply.token = *token;
        reply.status = int(*status);
        reply.roundTripMs = int(*rtt);
        reply.size = int(*size);
        reply.ttl = int(*ttl);
        answer.reply = reply;
        return answer;
    }
    if (count > 3)
        return std::nullopt;
    if (count == 3) {
        const auto value = number(f[2], 0, 999'999'999);
        if (!value)
            return std::nullopt;
        answer.number = int(*value);
    }
    return answer;
}

ProbeBudget::ProbeBudget(int capacity, int perSecond, std::int64_t nowUs, Start start)
    : m_capacityMicro(std::int64_t(capacity) * 1'000'000), m_perSecond(perSecond),
      m_levelMicro(start == Start::Full ? m_capacityMicro : 0), m_lastUs(nowUs)
{
}

bool ProbeBudget::take(std::int64_t nowUs, int amount)
{
    // Whole elapsed microseconds times the rate: millionths of a unit, exact in integers.
    if (nowUs > m_lastUs) {
        const std::int64_t elapsed = std::min<std::int64_t>(nowUs - m_lastUs, 3'600'000'000);
        m_levelMicro = std::min(m_capacityMicro, m_levelMicro + elapsed * m_perSecond);
        m_lastUs = nowUs;
    }
    const std::int64_t cost = std::int64_t(std::max(amount, 0)) * 1'000'000;
    if (m_levelMicro < cost)
        return false;
    m_levelMicro -= cost;
    return true;
}

std::int64_t ProbeBudget::untilFullUs(std::int64_t nowUs) const
{
    const std::int64_t elapsed = std::max<std::int64_t>(nowUs - m_lastUs, 0);
    const std::int64_t missing = m_capacityMicro - m_levelMicro;
    if (m_perSecond <= 0 || missing <= 0)
        return 0;
    return std::max<std::int64_t>((missing + m_perSecond - 1) / m_perSecond - elapsed, 0);
}

void LineSplitter::append(std::string_view bytes) { m_buffer.append(bytes); }

LineSplitter::Next LineSplitter::next(std::string &line)
{
    while (true) {
        const std::size_t newline = m_buffer.find('\n', m_scanned);
        if (newline == std::string::npos) {
            m_scanned = m_buffer.size();
            if (m_discarding) {
                m_buffer.clear();
                m_scanned = 0;
            } else if (m_buffer.size() > MaxLineBytes) {
                m_buffer.clear();
                m_scanned = 0;
                m_discarding = true;
                return Next::Overlong;
            }
            return Next::None;
        }
        if (m_discarding) {     // the end of a line already reported
            m_buffer.erase(0, newline + 1);
            m_scanned = 0;
            m_discarding = false;
            continue;
        }
        const bool overlong = newline > MaxLineBytes;
        if (!overlong)
            line.assign(m_buffer, 0, newline);
        m_buffer.erase(0, newline + 1);
        m_scanned = 0;
        return overlong ? Next::Overlong : Next::Line;
    }
}

} // namespace platform::probe
