#include "platform/linux/icmp/IcmpCodec.h"

#include "platform/EchoService.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <limits>

using namespace platform;
using namespace platform::icmp;

namespace {

// An IPv4 header (20 bytes, no options) in front of payload.
QByteArray ipPacket(std::uint32_t from, std::uint32_t to, int ttl, const QByteArray &payload)
{
    QByteArray h(20, '\0');
    h[0] = char(0x45);
    const int total = 20 + int(payload.size());
    h[2] = char(total >> 8);
    h[3] = char(total & 0xff);
    h[8] = char(ttl);
    h[9] = char(IPPROTO_ICMP);
    for (int i = 0; i < 4; ++i) {
        h[12 + i] = char(from >> (24 - 8 * i));
        h[16 + i] = char(to >> (24 - 8 * i));
    }
    return h + payload;
}

QByteArray icmpMessage(int type, int code, const QByteArray &rest)
{
    QByteArray m(HeaderSize, '\0');
    m[0] = char(type);
    m[1] = char(code);
    m += rest;
    const std::uint16_t sum = checksum(m);
    m[2] = char(sum >> 8);
    m[3] = char(sum & 0xff);
    return m;
}

QByteArray echoReply(std::uint16_t id, std::uint16_t seq, const QByteArray &data)
{
    QByteArray m = buildEchoRequest(id, seq, data);
    m[0] = 0;
    m[2] = m[3] = 0;
    const std::uint16_t sum = checksum(m);
    m[2] = char(sum >> 8);
    m[3] = char(sum & 0xff);
    return m;
}

constexpr std::uint32_t Client = 0xC6120001;  // 198.18.0.1
constexpr std::uint32_t Router = 0xC6120002;  // 198.18.0.2
constexpr std::uint32_t Target = 0xC6120302;  // 198.18.3.2

// An ICMP error from Router quoting our echo request (IP header and the first 8 ICMP bytes).
QByteArray routerError(int type, int code, std::uint16_t id, std::uint16_t seq)
{
    const QByteArray quoted = ipPacket(Client, Target, 1, buildEchoRequest(id, seq, QByteArray(32, ' ')).left(8));
    return ipPacket(Router, Client, 64, icmpMessage(type, code, quoted));
}

// Ancillary data as recvmsg lays it out, one message after the other.
class Control {
public:
    template <typename T>
    Control &add(int level, int type, const T &value, const void *extra = nullptr, size_t extraSize = 0)
    {
        const size_t dataSize = sizeof(T) + extraSize;
        const qsizetype at = m_bytes.size();
        m_bytes.resize(at + qsizetype(CMSG_SPACE(dataSize)), '\0');
        cmsghdr header{};
        header.cmsg_len = CMSG_LEN(dataSize);
        header.cmsg_level = level;
        header.cmsg_type = type;
        std::memcpy(m_bytes.data() + at, &header, sizeof header);
        char *data = m_bytes.data() + at + (CMSG_LEN(0));
        std::memcpy(data, &value, sizeof(T));
        if (extra)
            std::memcpy(data + sizeof(T), extra, extraSize);
        return *this;
    }
    QByteArrayView bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

sockaddr_in inet(std::uint32_t address)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    return a;
}

Control icmpError(int type, int code, std::uint32_t offender, int ttl)
{
    sock_extended_err ee{};
    ee.ee_errno = EHOSTUNREACH;
    ee.ee_origin = SO_EE_ORIGIN_ICMP;
    ee.ee_type = std::uint8_t(type);
    ee.ee_code = std::uint8_t(code);
    const sockaddr_in from = inet(offender);
    Control c;
    c.add(SOL_IP, IP_RECVERR, ee, &from, sizeof from);
    if (ttl)
        c.add(SOL_IP, IP_TTL, ttl);
    return c;
}

} // namespace

TEST(IcmpCodec, ChecksumMatchesTheWorkedExampleAndVerifiesToZero)
{
    // RFC 1071's example words sum to 0xddf2; the checksum is its complement.
    const QByteArray words = QByteArray::fromHex("0001f203f4f5f6f7");
    EXPECT_EQ(checksum(words), 0x220d);
    // Odd length: the last byte counts as the high byte of a word.
    EXPECT_EQ(checksum(QByteArray::fromHex("01")), 0xfeff);
    const QByteArray request = buildEchoRequest(0x1234, 0xabcd, "some data!");
    EXPECT_EQ(checksum(request), 0) << "a packet with its checksum sums to zero";
}

TEST(IcmpCodec, EchoRequestCarriesTypeIdentifierSequenceAndData)
{
    const QByteArray data(65500, 'x');
    const QByteArray request = buildEchoRequest(0x0102, 0xfffe, data);
    ASSERT_EQ(request.size(), HeaderSize + 65500);
    EXPECT_EQ(request.left(2), QByteArray::fromHex("0800"));
    EXPECT_EQ(request.mid(4, 4), QByteArray::fromHex("0102fffe"));
    EXPECT_EQ(request.mid(8), data);
    EXPECT_EQ(checksum(request), 0);
    EXPECT_EQ(buildEchoRequest(1, 2, {}).size(), HeaderSize) << "empty data sends a bare header";
}

TEST(IcmpCodec, StatusForEveryIcmpError)
{
    struct Case { int type, code; std::optional<int> status; };
    const Case cases[] = {
        {3, 0, EchoDestNetUnreachable},      {3, 1, EchoDestHostUnreachable},
        {3, 2, EchoDestProtocolUnreachable}, {3, 3, EchoDestPortUnreachable},
        {3, 4, EchoPacketTooBig},            {3, 5, EchoBadRoute},
        {3, 6, EchoDestNetUnreachable},      {3, 7, EchoDestHostUnreachable},
        {3, 9, EchoDestNetUnreachable},      {3, 10, EchoDestHostUnreachable},
        {3, 13, EchoDestHostUnreachable},
        {11, 0, EchoTtlExpiredTransit},      {11, 1, EchoTtlExpiredReassembly},
        {12, 0, EchoParameterProblem},       {4, 0, EchoSourceQuench},
        {5, 1, std::nullopt},                // a redirect does not end the request
        {0, 0, std::nullopt},                {8, 0, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(statusForIcmp(c.type, c.code), c.status) << "type " << c.type << " code " << c.code;
}

TEST(IcmpCodec, StatusForSendErrors)
{
    struct Case { int error, status; };
    const Case cases[] = {
        {ENETUNREACH, EchoDestNetUnreachable}, {EHOSTUNREACH, EchoDestHostUnreachable},
        {EMSGSIZE, EchoPacketTooBig},          {ENOBUFS, EchoNoResources},
        {EACCES, EchoBadDestination},          {EINVAL, EchoBadRequest},
        {EPERM, EchoGeneralFailure},           {EAFNOSUPPORT, EchoDestNetUnreachable},
    };
    for (const Case &c : cases)
        EXPECT_EQ(statusForErrno(c.error), c.status) << std::strerror(c.error);
}

TEST(IcmpCodec, RawEchoReplyGivesSourceTtlSequenceAndDataSize)
{
    const auto a = parseRawPacket(ipPacket(Target, Client, 61, echoReply(0x4242, 7, QByteArray(60000, 'x'))));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->status, EchoSuccess);
    EXPECT_EQ(a->identifier, 0x4242);
    EXPECT_EQ(a->sequence, 7);
    EXPECT_EQ(a->from, Target);
    EXPECT_EQ(a->ttl, 61);
    EXPECT_EQ(a->dataSize, 60000);
    EXPECT_EQ(a->requestedAddress, Target) << "a reply answers a request to its source";
}

TEST(IcmpCodec, RawErrorIsMatchedByTheQuotedRequest)
{
    const auto a = parseRawPacket(routerError(11, 0, 0x4242, 9));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->status, EchoTtlExpiredTransit);
    EXPECT_EQ(a->identifier, 0x4242);
    EXPECT_EQ(a->sequence, 9);
    EXPECT_EQ(a->from, Router);
    EXPECT_EQ(a->dataSize, 0);
    EXPECT_EQ(a->requestedAddress, Target) << "an error answers the request it quotes";

    const auto unreachable = parseRawPacket(routerError(3, 1, 0x4242, 10));
    ASSERT_TRUE(unreachable);
    EXPECT_EQ(unreachable->status, EchoDestHostUnreachable);
}

TEST(IcmpCodec, RawPacketsThatAnswerNoEchoAreIgnored)
{
    const QByteArray reply = ipPacket(Target, Client, 64, echoReply(1, 1, "abcd"));
    QByteArray badChecksum = reply;
    badChecksum[badChecksum.size() - 1] = 'z';
    QByteArray udp = reply;
    udp[9] = char(IPPROTO_UDP);
    // An error quoting a UDP datagram, not an echo request.
    QByteArray quotedUdp = ipPacket(Client, Target, 1, QByteArray(8, '\0'));
    quotedUdp[9] = char(IPPROTO_UDP);
    const QByteArray errorForUdp = ipPacket(Router, Client, 64, icmpMessage(3, 3, quotedUdp));

    const QByteArray ignored[] = {
        ipPacket(Client, Target, 64, buildEchoRequest(1, 1, "abcd")),   // our own request on loopback
        ipPacket(Router, Client, 64, icmpMessage(5, 1, routerError(11, 0, 1, 1).mid(28))),
        badChecksum, udp, errorForUdp, QByteArray(),
    };
    for (const QByteArray &packet : ignored)
        EXPECT_FALSE(parseRawPacket(packet)) << packet.toHex().left(80).constData();
}

TEST(IcmpCodec, TruncatedRawPacketsAreRefusedWithoutReadingPastTheEnd)
{
    const QByteArray packets[] = {ipPacket(Target, Client, 64, echoReply(1, 1, {})),
                                  routerError(11, 0, 1, 1)};
    for (const QByteArray &whole : packets) {
        ASSERT_TRUE(parseRawPacket(whole));
        for (qsizetype n = 0; n < whole.size(); ++n)
            EXPECT_FALSE(parseRawPacket(QByteArrayView(whole).first(n))) << "first " << n << " bytes";
    }
}

TEST(IcmpCodec, DatagramReplyTakesTtlFromAncillaryData)
{
    const QByteArray reply = echoReply(0x0777, 3, QByteArray(32, ' '));
    Control ttl;
    ttl.add(SOL_IP, IP_TTL, 63);
    const auto a = parseDatagramReply(reply, ttl.bytes(), Target);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->status, EchoSuccess);
    EXPECT_EQ(a->sequence, 3);
    EXPECT_EQ(a->from, Target);
    EXPECT_EQ(a->dataSize, 32);
    EXPECT_EQ(a->ttl, 63);
    EXPECT_EQ(a->requestedAddress, Target);

    EXPECT_EQ(parseDatagramReply(reply, {}, Target)->ttl, 0) << "no TTL when none was delivered";
    EXPECT_FALSE(parseDatagramReply(QByteArrayView(reply).first(7), {}, Target));
    EXPECT_FALSE(parseDatagramReply(buildEchoRequest(1, 3, {}), {}, Target));
}

TEST(IcmpCodec, ErrorQueueEntryGivesStatusOffenderAndQuotedSequence)
{
    const QByteArray quoted = buildEchoRequest(0x0777, 12, QByteArray(32, ' '));
    struct Case { int type, code, status; };
    const Case cases[] = {{11, 0, EchoTtlExpiredTransit}, {3, 1, EchoDestHostUnreachable},
                          {3, 0, EchoDestNetUnreachable}, {12, 0, EchoParameterProblem}};
    for (const Case &c : cases) {
        const Control control = icmpError(c.type, c.code, Router, 64);
        const auto a = parseErrorQueueMessage(quoted, control.bytes(), Target);
        ASSERT_TRUE(a) << c.type << "/" << c.code;
        EXPECT_EQ(a->status, c.status);
        EXPECT_EQ(a->sequence, 12);
        EXPECT_EQ(a->from, Router);
        EXPECT_EQ(a->ttl, 64);
        EXPECT_EQ(a->requestedAddress, Target);
    }
}

TEST(IcmpCodec, ErrorQueueEntriesThatNameNoRequestAreIgnored)
{
    const QByteArray quoted = buildEchoRequest(1, 12, {});
    EXPECT_FALSE(parseErrorQueueMessage(quoted, icmpError(5, 1, Router, 0).bytes(), Target)) << "redirect";
    EXPECT_FALSE(parseErrorQueueMessage(quoted.left(7), icmpError(11, 0, Router, 0).bytes(), Target));
    EXPECT_FALSE(parseErrorQueueMessage(quoted, {}, Target)) << "no extended error";

    // A local error (the packet never left) carries no quoted header on this socket kind.
    sock_extended_err local{};
    local.ee_errno = EMSGSIZE;
    local.ee_origin = SO_EE_ORIGIN_LOCAL;
    Control control;
    control.add(SOL_IP, IP_RECVERR, local);
    EXPECT_FALSE(parseErrorQueueMessage({}, control.bytes(), Target));
    const auto withHeader = parseErrorQueueMessage(quoted, control.bytes(), Target);
    ASSERT_TRUE(withHeader);
    EXPECT_EQ(withHeader->status, EchoPacketTooBig);
}

TEST(IcmpCodec, KernelReceiveTimeComesFromAncillaryDataOfEveryKind)
{
    const timespec at{1700000000, 123456789};
    constexpr std::int64_t atNs = 1700000000LL * 1000000000 + 123456789;
    Control stamped = icmpError(11, 0, Router, 64);
    stamped.add(SOL_SOCKET, SCM_TIMESTAMPNS, at);
    const QByteArray quoted = buildEchoRequest(1, 5, {});
    const QByteArray reply = echoReply(1, 5, "abcd");

    EXPECT_EQ(parseDatagramReply(reply, stamped.bytes(), Target)->receivedNs, atNs);
    EXPECT_EQ(parseErrorQueueMessage(quoted, stamped.bytes(), Target)->receivedNs, atNs);
    EXPECT_EQ(parseRawPacket(ipPacket(Target, Client, 64, reply), stamped.bytes())->receivedNs, atNs);
    EXPECT_EQ(parseRawPacket(routerError(11, 0, 1, 5), stamped.bytes())->receivedNs, atNs);
    EXPECT_EQ(parseDatagramReply(reply, {}, Target)->receivedNs, 0) << "no time when none was delivered";

    // Forged times that no kernel sends (found by fuzzing: the nanosecond product overflowed).
    const timespec forged[] = {{std::numeric_limits<time_t>::max(), 0}, {1970326536974592, 0}, {-1, 0},
                               {1700000000, 1000000000}, {1700000000, -1}};
    for (const timespec &t : forged) {
        Control c;
        c.add(SOL_SOCKET, SCM_TIMESTAMPNS, t);
        EXPECT_EQ(parseDatagramReply(reply, c.bytes(), Target)->receivedNs, 0) << t.tv_sec << "." << t.tv_nsec;
    }
}

// Control lengths that point outside the bytes: the walk stops there, keeps what came before and
// reads nothing beyond (the forged lengths once wrapped the end pointer or looped for ever).
TEST(IcmpCodec, ControlMessageWithImpossibleLengthEndsTheWalk)
{
    const QByteArray quoted = buildEchoRequest(1, 12, {});
    const Control good = icmpError(11, 0, Router, 0);
    auto header = [](std::uint64_t length, int level, int type) {
        QByteArray h(qsizetype(CMSG_SPACE(sizeof(int))), '\0');
        cmsghdr c{};
        c.cmsg_len = size_t(length);
        c.cmsg_level = level;
        c.cmsg_type = type;
        std::memcpy(h.data(), &c, sizeof c);
        return h;
    };
    struct Case { const char *what; QByteArray bad; };
    const Case cases[] = {
        {"length near 2^64 (found by fuzzing)", QByteArray::fromHex("fffffdffffffffffffffffffff3a0000")},
        {"length that aligns to 2^64", header(~std::uint64_t(0) - 6, SOL_IP, IP_RECVERR)},
        {"length one past the end", header(CMSG_SPACE(sizeof(int)) + 1, SOL_IP, IP_TTL)},
        {"length shorter than a header", header(4, SOL_IP, IP_RECVERR)},
    };
    for (const Case &c : cases) {
        EXPECT_FALSE(parseErrorQueueMessage(quoted, c.bad, Target)) << c.what;
        EXPECT_EQ(parseDatagramReply(echoReply(1, 12, {}), c.bad, Target)->ttl, 0) << c.what;
        const QByteArray after = good.bytes().toByteArray() + c.bad;
        const auto kept = parseErrorQueueMessage(quoted, after, Target);
        ASSERT_TRUE(kept) << c.what << ": the message before the bad one counts";
        EXPECT_EQ(kept->status, EchoTtlExpiredTransit) << c.what;
    }
}

namespace {

const IpAddress Client6 = *IpAddress::fromText(u"2001:db8:0:1::1");
const IpAddress Router6 = *IpAddress::fromText(u"2001:db8:0:1::2");
const IpAddress Target6 = *IpAddress::fromText(u"2001:db8:0:4::2");

// An IPv6 header (40 bytes, no extension headers) in front of payload, as an error quotes it.
QByteArray ipv6Packet(const IpAddress &from, const IpAddress &to, int hopLimit, const QByteArray &payload)
{
    QByteArray h(40, '\0');
    h[0] = char(0x60);
    h[4] = char(payload.size() >> 8);
    h[5] = char(payload.size() & 0xff);
    h[6] = char(IPPROTO_ICMPV6);
    h[7] = char(hopLimit);
    std::memcpy(h.data() + 8, from.bytes().data(), 16);
    std::memcpy(h.data() + 24, to.bytes().data(), 16);
    return h + payload;
}

QByteArray echoReply6(std::uint16_t id, std::uint16_t seq, const QByteArray &data)
{
    QByteArray m = buildEchoRequest6(id, seq, data);
    m[0] = char(129);
    return m;
}

// An ICMPv6 error from Router6 quoting our request to Target6, as a raw ICMPv6 socket reads it.
QByteArray routerError6(int type, int code, std::uint16_t id, std::uint16_t seq)
{
    QByteArray m(HeaderSize, '\0');
    m[0] = char(type);
    m[1] = char(code);
    return m + ipv6Packet(Client6, Target6, 1, buildEchoRequest6(id, seq, QByteArray(32, ' ')));
}

Control hopLimit(int hops)
{
    Control c;
    c.add(SOL_IPV6, IPV6_HOPLIMIT, hops);
    return c;
}

} // namespace

TEST(IcmpCodec, Ipv6EchoRequestLeavesTheChecksumToTheKernel)
{
    const QByteArray request = buildEchoRequest6(0x0102, 0x0304, "abc");
    EXPECT_EQ(request.toHex(), QByteArray("8000000001020304616263"));
}

TEST(IcmpCodec, StatusForEveryIcmpv6Error)
{
    struct Case { int type, code; std::optional<int> status; };
    const Case cases[] = {
        {1, 0, EchoDestNetUnreachable},  {1, 1, EchoDestHostUnreachable}, {1, 2, EchoDestNetUnreachable},
        {1, 3, EchoDestHostUnreachable}, {1, 4, EchoDestPortUnreachable}, {1, 5, EchoDestHostUnreachable},
        {1, 6, EchoDestNetUnreachable},  {2, 0, EchoPacketTooBig},
        {3, 0, EchoTtlExpiredTransit},   {3, 1, EchoTtlExpiredReassembly}, {4, 1, EchoParameterProblem},
        {128, 0, std::nullopt},          {129, 0, std::nullopt},           {137, 0, std::nullopt}, // redirect
        {135, 0, std::nullopt},                                             // neighbour solicitation
    };
    for (const Case &c : cases)
        EXPECT_EQ(statusForIcmp6(c.type, c.code), c.status) << "type " << c.type << " code " << c.code;
}

TEST(IcmpCodec, RawIcmpv6ReplyAndErrorsAreReadWithoutAnIpHeader)
{
    const auto reply = parseRawPacket6(echoReply6(0x4242, 7, QByteArray(1000, 'x')), hopLimit(61).bytes(), Target6);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, EchoSuccess);
    EXPECT_EQ(reply->identifier, 0x4242);
    EXPECT_EQ(reply->sequence, 7);
    EXPECT_EQ(reply->from, Target6);
    EXPECT_EQ(reply->ttl, 61);
    EXPECT_EQ(reply->dataSize, 1000);
    EXPECT_EQ(reply->requestedAddress, Target6);

    const auto expired = parseRawPacket6(routerError6(3, 0, 0x4242, 9), hopLimit(64).bytes(), Router6);
    ASSERT_TRUE(expired);
    EXPECT_EQ(expired->status, EchoTtlExpiredTransit);
    EXPECT_EQ(expired->sequence, 9);
    EXPECT_EQ(expired->from, Router6);
    EXPECT_EQ(expired->requestedAddress, Target6) << "an error answers the request it quotes";

    const QByteArray whole = routerError6(1, 0, 1, 1);
    ASSERT_TRUE(parseRawPacket6(whole, {}, Router6));
    // Up to the quoted request's header; its data may be cut, as a router quotes what fits.
    for (qsizetype n = 0; n < HeaderSize + 40 + HeaderSize; ++n)
        EXPECT_FALSE(parseRawPacket6(QByteArrayView(whole).first(n), {}, Router6)) << "first " << n << " bytes";
    EXPECT_TRUE(parseRawPacket6(QByteArrayView(whole).first(HeaderSize + 40 + HeaderSize), {}, Router6));
    QByteArray quotesUdp = whole;
    quotesUdp[HeaderSize + 6] = char(IPPROTO_UDP);
    EXPECT_FALSE(parseRawPacket6(quotesUdp, {}, Router6));
    EXPECT_FALSE(parseRawPacket6(buildEchoRequest6(1, 1, {}), {}, Client6)) << "our own request on loopback";
}

TEST(IcmpCodec, DatagramIcmpv6ReplyAndErrorQueueEntry)
{
    const auto reply = parseDatagramReply(echoReply6(0, 3, QByteArray(32, ' ')), hopLimit(63).bytes(), Target6);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->sequence, 3);
    EXPECT_EQ(reply->ttl, 63);
    EXPECT_EQ(reply->dataSize, 32);
    EXPECT_FALSE(parseDatagramReply(echoReply(0, 3, {}), {}, Target6)) << "an ICMPv4 reply type is no ICMPv6 reply";

    sock_extended_err ee{};
    ee.ee_errno = EHOSTUNREACH;
    ee.ee_origin = SO_EE_ORIGIN_ICMP6;
    ee.ee_type = 3;
    sockaddr_in6 offender{};
    offender.sin6_family = AF_INET6;
    std::memcpy(&offender.sin6_addr, Router6.bytes().data(), 16);
    Control control;
    control.add(SOL_IPV6, IPV6_RECVERR, ee, &offender, sizeof offender);
    control.add(SOL_IPV6, IPV6_HOPLIMIT, 64);
    const QByteArray quoted = buildEchoRequest6(0, 12, QByteArray(32, ' '));
    const auto error = parseErrorQueueMessage(quoted, control.bytes(), Target6);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->status, EchoTtlExpiredTransit);
    EXPECT_EQ(error->sequence, 12);
    EXPECT_EQ(error->from, Router6);
    EXPECT_EQ(error->ttl, 64);
    EXPECT_EQ(error->requestedAddress, Target6);
    EXPECT_FALSE(parseErrorQueueMessage(buildEchoRequest(0, 12, {}), control.bytes(), Target6))
        << "the quoted header must be an ICMPv6 echo request";
}
