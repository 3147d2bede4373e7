#include "platform/linux/netlink/RtnetlinkParser.h"

#include "tests/support/Samples.h"


#include <gtest/gtest.h>

#include <linux/if.h>
#include <linux/if_addr.h>
#include <linux/if_arp.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>

#include <cerrno>
#include <cstring>
#include <limits>

using namespace platform;

namespace {

QByteArray sample(const char *name)
{
    return testing_support::sample(QStringLiteral("netlink/") + QLatin1StringView(name));
}

// Builds netlink messages by hand, for the shapes the kernel does not send.
struct Message {
    QByteArray bytes;

    explicit Message(std::uint16_t type, QByteArray fixed = {})
    {
        bytes = QByteArray(NLMSG_HDRLEN, '\0') + fixed;
        bytes.append(QByteArray(NLMSG_ALIGN(bytes.size()) - bytes.size(), '\0'));
        nlmsghdr h{};
        h.nlmsg_type = type;
        std::memcpy(bytes.data(), &h, sizeof h);
    }
    Message &attr(std::uint16_t type, QByteArray value)
    {
        rtattr rta{};
        rta.rta_type = type;
        rta.rta_len = RTA_LENGTH(value.size());
        bytes.append(reinterpret_cast<const char *>(&rta), sizeof rta).append(value);
        bytes.append(QByteArray(RTA_ALIGN(bytes.size()) - bytes.size(), '\0'));
        return *this;
    }
    template <typename T>
    Message &attr(std::uint16_t type, T value)
    {
        return attr(type, QByteArray(reinterpret_cast<const char *>(&value), sizeof value));
    }
    // The finished message; lengthAdjust lies about its length.
    QByteArray done(int lengthAdjust = 0) const
    {
        QByteArray out = bytes;
        const std::uint32_t len = std::uint32_t(out.size() + lengthAdjust);
        std::memcpy(out.data(), &len, sizeof len);
        return out;
    }
};

Message link(int index, unsigned type = ARPHRD_ETHER, unsigned flags = IFF_UP)
{
    ifinfomsg ifi{};
    ifi.ifi_index = index;
    ifi.ifi_type = std::uint16_t(type);
    ifi.ifi_flags = flags;
    return Message(RTM_NEWLINK, QByteArray(reinterpret_cast<const char *>(&ifi), sizeof ifi));
}

Message stats(int index)
{
    if_stats_msg ism{};
    ism.ifindex = std::uint32_t(index);
    return Message(RTM_NEWSTATS, QByteArray(reinterpret_cast<const char *>(&ism), sizeof ism));
}

QByteArray doneMessage()
{
    return Message(NLMSG_DONE, QByteArray(4, '\0')).done();
}

// An NLMSG_ERROR carrying -err, as the kernel sends it.
QByteArray errorMessage(long long err)
{
    nlmsgerr e{};
    e.error = int(-err);
    return Message(NLMSG_ERROR, QByteArray(reinterpret_cast<const char *>(&e), sizeof e)).done();
}

QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(':'));
}

// Offsets at which a netlink message starts, walked independently of the parser.
std::vector<qsizetype> messageStarts(const QByteArray &bytes)
{
    std::vector<qsizetype> starts;
    for (qsizetype at = 0; at < bytes.size();) {
        starts.push_back(at);
        nlmsghdr h;
        std::memcpy(&h, bytes.constData() + at, sizeof h);
        at += NLMSG_ALIGN(h.nlmsg_len);
    }
    return starts;
}

} // namespace

// The namespace sample: see tests/tools/capture-netlink-samples.sh and ns-links.txt beside it.
TEST(RtnetlinkSample, NamespaceLinksBecomeRows)
{
    auto links = parseLinkMessages(sample("ns-link.bin"));
    ASSERT_TRUE(links.ok()) << links.error().message.toStdString();
    ASSERT_EQ(links->size(), 5u);

    struct Expected {
        int index;
        const char *name;
        const char *description;
        int type, mtu, admin, oper;
        const char *address;
    };
    const Expected expected[] = {
        {1, "lo", "lo", IfTypeLoopback, 65536, AdminUp, OperOperational, "00:00:00:00:00:00"},
        {2, "ifb7", "uplink to the lab", IfTypeEthernet, 1500, AdminDown, OperNonOperational, nullptr},
        {3, "ifb8", "ifb8", IfTypeEthernet, 9000, AdminUp, OperOperational, nullptr},
        {4, "vethB", "vethB", IfTypeEthernet, 1500, AdminDown, OperNonOperational, "00:0c:29:1a:05:ff"},
        {5, "vethA", "vethA", IfTypeEthernet, 1500, AdminUp, OperDisconnected, nullptr},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const Expected &e = expected[i];
        SCOPED_TRACE(e.name);
        const InterfaceRow row = rowFromLink(links.value()[i]);
        EXPECT_EQ(row.index, e.index);
        EXPECT_EQ(row.name, QLatin1StringView(e.name));
        EXPECT_EQ(row.description, QLatin1StringView(e.description));
        EXPECT_EQ(row.type, e.type);
        EXPECT_EQ(row.mtu, e.mtu);
        EXPECT_EQ(row.adminStatus, e.admin);
        EXPECT_EQ(row.operStatus, e.oper);
        EXPECT_EQ(row.physicalAddress.size(), 6) << "raw bytes, not text";
        if (e.address) {
            EXPECT_EQ(hex(row.physicalAddress), QLatin1StringView(e.address));
        }
    }
    // The full dump carries counters with each link, as `ip -s link` showed them.
    EXPECT_TRUE(links.value()[0].hasCounters);
    EXPECT_EQ(links.value()[0].counters.rxBytes, 294u);
    EXPECT_EQ(links.value()[0].counters.rxPackets, 6u);
}

TEST(RtnetlinkSample, NamespaceStatisticsMatchIpShow)
{
    auto counters = parseStatsMessages(sample("ns-stats.bin"));
    ASSERT_TRUE(counters.ok()) << counters.error().message.toStdString();
    ASSERT_EQ(counters->size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(counters.value()[i].index, i + 1) << "the links' own order";

    const LinkCounters &lo = counters.value()[0];
    EXPECT_EQ(lo.rxBytes, 294u);
    EXPECT_EQ(lo.txBytes, 294u);
    EXPECT_EQ(lo.rxPackets, 6u);
    EXPECT_EQ(lo.txPackets, 6u);
    const LinkCounters &ifb8 = counters.value()[2];
    EXPECT_EQ(ifb8.rxBytes, 70u);
    EXPECT_EQ(ifb8.rxDropped, 1u);

    InterfaceRow row;
    putCounters(row, lo);
    EXPECT_EQ(row.inOctets, 294u);
    EXPECT_EQ(row.outOctets, 294u);
    EXPECT_EQ(row.inUnicastPackets, 6u);
}

TEST(RtnetlinkSample, HostDumpsAgreeOnTheLinks)
{
    auto links = parseLinkMessages(sample("host-link.bin"));
    auto counters = parseStatsMessages(sample("host-stats.bin"));
    ASSERT_TRUE(links.ok() && counters.ok());
    ASSERT_EQ(links->size(), counters->size());
    ASSERT_FALSE(links->empty());
    for (std::size_t i = 0; i < links->size(); ++i) {
        EXPECT_EQ(links.value()[i].index, counters.value()[i].index);
        EXPECT_FALSE(links.value()[i].name.isEmpty());
        EXPECT_GT(links.value()[i].mtu, 0);
    }
    EXPECT_EQ(links.value()[0].name, QStringLiteral("lo"));
}

// Cut anywhere, a dump gives the rows of the whole messages before the cut, or a clean error when
// the cut falls inside a message. Run under the sanitizer build, this also shows no read past the end.
TEST(RtnetlinkSample, EveryTruncationIsRejectedOrWhole)
{
    for (const char *name : {"ns-link.bin", "ns-stats.bin", "host-link.bin"}) {
        SCOPED_TRACE(name);
        const QByteArray whole = sample(name);
        const bool isLink = QByteArrayView(name).contains("link");
        const auto starts = messageStarts(whole);
        ASSERT_GE(starts.size(), 2u);
        for (qsizetype cut = 0; cut < whole.size(); ++cut) {
            std::vector<LinkAttributes> links;
            std::vector<LinkCounters> counters;
            // A copy of exactly the kept bytes, so that the sanitizer sees any read past them.
            const QByteArray part = whole.first(cut);
            auto progress = isLink ? appendLinkMessages(part, links) : appendStatsMessages(part, counters);
            const auto at = std::find(starts.begin(), starts.end(), cut);
            if (at == starts.end()) {
                ASSERT_FALSE(progress.ok()) << "cut at " << cut;
                EXPECT_EQ(progress.error().code, EBADMSG);
            } else {
                ASSERT_TRUE(progress.ok()) << "cut at " << cut;
                EXPECT_FALSE(progress->done);
                EXPECT_EQ(std::size_t(links.size() + counters.size()), std::size_t(at - starts.begin()));
            }
        }
    }
}

TEST(RtnetlinkParser, EmptyDumpGivesNoRowsAndEnds)
{
    std::vector<LinkAttributes> links;
    auto progress = appendLinkMessages(doneMessage(), links);
    ASSERT_TRUE(progress.ok());
    EXPECT_TRUE(progress->done);
    EXPECT_TRUE(links.empty());
    EXPECT_TRUE(parseStatsMessages(QByteArrayView()).value().empty());
}

TEST(RtnetlinkParser, StopsAtDoneAndSkipsOtherMessages)
{
    const QByteArray bytes = link(1).attr(IFLA_IFNAME, QByteArray("a", 2)).done()
                             + stats(9).done()              // not a link message: skipped
                             + doneMessage()
                             + link(2).attr(IFLA_IFNAME, QByteArray("b", 2)).done(); // after the end
    auto links = parseLinkMessages(bytes);
    ASSERT_TRUE(links.ok());
    ASSERT_EQ(links->size(), 1u);
    EXPECT_EQ(links.value()[0].name, QStringLiteral("a"));
}

TEST(RtnetlinkParser, KernelErrorBecomesAnError)
{
    auto links = parseLinkMessages(link(1).done() + errorMessage(EPERM));
    ASSERT_FALSE(links.ok());
    EXPECT_EQ(links.error().code, EPERM);
    EXPECT_FALSE(links.error().message.isEmpty());
    // An acknowledgement (error 0) is no error.
    EXPECT_TRUE(parseLinkMessages(errorMessage(0) + doneMessage()).ok());
}

TEST(RtnetlinkParser, TextsEndAtTheirNulOrTheirAttribute)
{
    auto links = parseLinkMessages(
        link(1).attr(IFLA_IFNAME, QByteArray("eth0\0junk", 9))
            .attr(IFLA_IFALIAS, QByteArray("lab"))        // no terminator at all
            .done()
        + link(2).attr(IFLA_IFNAME, QByteArray("eth1", 5)).attr(IFLA_IFALIAS, QByteArray()).done()
        + link(3).attr(IFLA_IFNAME, QByteArray("ünï", 6)).done());
    ASSERT_TRUE(links.ok());
    ASSERT_EQ(links->size(), 3u);
    EXPECT_EQ(links.value()[0].name, QStringLiteral("eth0"));
    EXPECT_EQ(rowFromLink(links.value()[0]).description, QStringLiteral("lab"));
    EXPECT_EQ(rowFromLink(links.value()[1]).description, QStringLiteral("eth1")) << "empty alias";
    EXPECT_EQ(links.value()[2].name, QString::fromUtf8("ünï"));
}

TEST(RtnetlinkParser, AddressBytesAreKeptAsSent)
{
    auto links = parseLinkMessages(
        link(1).attr(IFLA_ADDRESS, QByteArray()).done()
        + link(2).attr(IFLA_ADDRESS, QByteArray::fromHex("000c291a05ff")).done()
        + link(3).attr(IFLA_ADDRESS, QByteArray::fromHex("fe800000000000000000000000000001")).done()
        + link(4).done());
    ASSERT_TRUE(links.ok());
    EXPECT_TRUE(rowFromLink(links.value()[0]).physicalAddress.isEmpty()) << "length 0";
    EXPECT_EQ(rowFromLink(links.value()[1]).physicalAddress, QByteArray::fromHex("000c291a05ff"));
    EXPECT_EQ(rowFromLink(links.value()[2]).physicalAddress.size(), 16) << "longer than 8 kept whole";
    EXPECT_TRUE(rowFromLink(links.value()[3]).physicalAddress.isEmpty()) << "absent";
}

TEST(RtnetlinkParser, MalformedMessagesAreRejected)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        bool links;
    };
    rtnl_link_stats64 full{};
    const QByteArray shortStats(reinterpret_cast<const char *>(&full), 40);
    const Case cases[] = {
        {"length below the header", link(1).done(-int(NLMSG_HDRLEN) + 4), true},
        {"length past the end", link(1).done(+8), true},
        {"header cut short", link(1).done().first(10), true},
        {"no room for ifinfomsg", Message(RTM_NEWLINK, QByteArray(8, '\0')).done(), true},
        {"short MTU", link(1).attr(IFLA_MTU, QByteArray(2, '\0')).done(), true},
        {"empty operational state", link(1).attr(IFLA_OPERSTATE, QByteArray()).done(), true},
        {"short link counters", link(1).attr(IFLA_STATS64, shortStats).done(), true},
        {"statistics without 64-bit counters", stats(1).done(), false},
        {"short 64-bit counters", stats(1).attr(IFLA_STATS_LINK_64, shortStats).done(), false},
        {"no room for if_stats_msg", Message(RTM_NEWSTATS, QByteArray(4, '\0')).done(), false},
        {"truncated error", Message(NLMSG_ERROR).done(), true},
        {"positive error number", errorMessage(-EPERM), true},
        {"error number that cannot be negated", errorMessage(std::numeric_limits<int>::min()), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<LinkAttributes> links;
        std::vector<LinkCounters> counters;
        auto progress = c.links ? appendLinkMessages(c.bytes, links) : appendStatsMessages(c.bytes, counters);
        ASSERT_FALSE(progress.ok());
        EXPECT_EQ(progress.error().code, EBADMSG);
        EXPECT_TRUE(links.empty() && counters.empty());
    }
}

TEST(RtnetlinkParser, AttributeLengthsAreChecked)
{
    // An attribute claiming more bytes than its message holds, and one claiming fewer than its own
    // header: both would make a careless walker read past the message.
    for (std::uint16_t claimed : {std::uint16_t(64), std::uint16_t(2)}) {
        SCOPED_TRACE(claimed);
        QByteArray bytes = link(1).attr(IFLA_MTU, std::uint32_t(1500)).done();
        const qsizetype rtaAt = NLMSG_HDRLEN + NLMSG_ALIGN(sizeof(ifinfomsg));
        std::memcpy(bytes.data() + rtaAt, &claimed, sizeof claimed);
        auto links = parseLinkMessages(bytes);
        ASSERT_FALSE(links.ok());
        EXPECT_EQ(links.error().code, EBADMSG);
    }
}

TEST(RtnetlinkParser, LongerStatisticsFromNewerKernelsAreRead)
{
    rtnl_link_stats64 s{};
    s.rx_bytes = 5'000'000'000ull; // past 32 bits
    s.tx_bytes = 7;
    s.rx_packets = 10;
    s.multicast = 3;
    s.rx_nohandler = 2;
    QByteArray payload(reinterpret_cast<const char *>(&s), sizeof s);
    payload.append(QByteArray(16, '\x55')); // fields this build does not know
    auto counters = parseStatsMessages(stats(4).attr(IFLA_STATS_LINK_64, payload).done() + doneMessage());
    ASSERT_TRUE(counters.ok());
    ASSERT_EQ(counters->size(), 1u);
    InterfaceRow row;
    putCounters(row, counters.value()[0]);
    EXPECT_EQ(counters.value()[0].index, 4);
    EXPECT_EQ(row.inOctets, 5'000'000'000ull);
    EXPECT_EQ(row.outOctets, 7u);
    EXPECT_EQ(row.inUnicastPackets, 7u);
    EXPECT_EQ(row.inNonUnicastPackets, 3u);
    EXPECT_EQ(row.inUnknownProtocols, 2u);
}

TEST(RtnetlinkParser, InterruptedDumpIsReported)
{
    QByteArray bytes = link(1).done();
    const std::uint16_t flags = NLM_F_MULTI | NLM_F_DUMP_INTR;
    std::memcpy(bytes.data() + offsetof(nlmsghdr, nlmsg_flags), &flags, sizeof flags);
    std::vector<LinkAttributes> links;
    auto progress = appendLinkMessages(bytes + doneMessage(), links);
    ASSERT_TRUE(progress.ok());
    EXPECT_TRUE(progress->interrupted);
    EXPECT_EQ(links.size(), 1u);
}

TEST(RtnetlinkMapping, InterfaceTypes)
{
    const std::pair<unsigned, int> cases[] = {
        {ARPHRD_ETHER, 6},   {ARPHRD_LOOPBACK, 24}, {ARPHRD_PPP, 23},     {ARPHRD_SLIP, 28},
        {ARPHRD_CSLIP, 28},  {ARPHRD_SLIP6, 28},    {ARPHRD_CSLIP6, 28},  {ARPHRD_IEEE802_TR, 9},
        {ARPHRD_FDDI, 15},   {ARPHRD_NONE, 1},      {ARPHRD_IEEE80211, 1}, {ARPHRD_TUNNEL, 1},
        {ARPHRD_INFINIBAND, 1}, {0, 1},
    };
    for (auto [arphrd, type] : cases)
        EXPECT_EQ(interfaceTypeFromArphrd(arphrd), type) << "ARPHRD " << arphrd;
}

TEST(RtnetlinkMapping, AdminAndOperationalStatus)
{
    const unsigned up = IFF_UP, running = IFF_UP | IFF_RUNNING;
    struct Case {
        unsigned flags;
        int operState;
        int admin, oper;
    };
    const Case cases[] = {
        {0, IF_OPER_UP, AdminDown, OperNonOperational},  // admin down wins over anything
        {0, IF_OPER_DOWN, AdminDown, OperNonOperational},
        {running, IF_OPER_UP, AdminUp, OperOperational},
        {running, IF_OPER_UNKNOWN, AdminUp, OperOperational},
        {up, IF_OPER_UNKNOWN, AdminUp, OperUnreachable},
        {up, IF_OPER_DOWN, AdminUp, OperDisconnected},
        {up, IF_OPER_LOWERLAYERDOWN, AdminUp, OperDisconnected},
        {up, IF_OPER_NOTPRESENT, AdminUp, OperNonOperational},
        {up, IF_OPER_DORMANT, AdminUp, OperConnecting},
        {up, IF_OPER_TESTING, AdminUp, OperConnecting},
        {up, 42, AdminUp, OperUnreachable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " state " << c.operState);
        EXPECT_EQ(adminStatusFromFlags(c.flags), c.admin);
        EXPECT_EQ(operStatusFromLink(c.flags, c.operState), c.oper);
    }
}

namespace {

Message addressMessage(int index, unsigned char prefix, unsigned char flags = IFA_F_PERMANENT)
{
    ifaddrmsg ifa{};
    ifa.ifa_family = AF_INET;
    ifa.ifa_prefixlen = prefix;
    ifa.ifa_flags = flags;
    ifa.ifa_index = std::uint32_t(index);
    return Message(RTM_NEWADDR, QByteArray(reinterpret_cast<const char *>(&ifa), sizeof ifa));
}

Message routeMessage(unsigned char table, unsigned char destinationLength)
{
    rtmsg rtm{};
    rtm.rtm_family = AF_INET;
    rtm.rtm_table = table;
    rtm.rtm_dst_len = destinationLength;
    rtm.rtm_type = RTN_UNICAST;
    return Message(RTM_NEWROUTE, QByteArray(reinterpret_cast<const char *>(&rtm), sizeof rtm));
}

QByteArray ipv4(unsigned char a, unsigned char b, unsigned char c, unsigned char d)
{
    const char bytes[] = {char(a), char(b), char(c), char(d)};
    return QByteArray(bytes, 4);
}

// One next hop of a multipath route: interface index and gateway.
QByteArray hop(int index, const QByteArray &gateway)
{
    QByteArray attribute(RTA_LENGTH(4), '\0');
    rtattr rta{};
    rta.rta_type = RTA_GATEWAY;
    rta.rta_len = RTA_LENGTH(4);
    std::memcpy(attribute.data(), &rta, sizeof rta);
    std::memcpy(attribute.data() + RTA_LENGTH(0), gateway.constData(), 4);
    rtnexthop h{};
    h.rtnh_len = std::uint16_t(RTNH_LENGTH(attribute.size()));
    h.rtnh_ifindex = index;
    return QByteArray(reinterpret_cast<const char *>(&h), sizeof h) + attribute;
}

TEST(RtnetlinkAddresses, LocalAddressFlagsAndLifetimes)
{
    ifa_cacheinfo lifetimes{};
    lifetimes.ifa_valid = 3600;
    lifetimes.tstamp = 12345;
    const QByteArray bytes =
        addressMessage(4, 24).attr(IFA_ADDRESS, ipv4(192, 0, 2, 10)).done() +
        // Point to point: IFA_ADDRESS is the peer, IFA_LOCAL ours; IFA_FLAGS outranks the header's byte.
        addressMessage(7, 32, 0).attr(IFA_ADDRESS, ipv4(203, 0, 113, 1)).attr(IFA_LOCAL, ipv4(203, 0, 113, 2))
            .attr(IFA_FLAGS, std::uint32_t(IFA_F_NOPREFIXROUTE)).attr(IFA_CACHEINFO, lifetimes).done() +
        doneMessage();
    std::vector<AddressAttributes> out;
    auto progress = appendAddressMessages(bytes, out);
    ASSERT_TRUE(progress.ok());
    EXPECT_TRUE(progress->done);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].index, 4);
    EXPECT_EQ(out[0].prefixLength, 24);
    EXPECT_EQ(out[0].address, ipv4(192, 0, 2, 10));
    EXPECT_EQ(out[0].flags, unsigned(IFA_F_PERMANENT));
    EXPECT_FALSE(out[0].hasCacheInfo);
    EXPECT_EQ(out[1].address, ipv4(203, 0, 113, 2));
    EXPECT_EQ(out[1].flags, unsigned(IFA_F_NOPREFIXROUTE));
    EXPECT_TRUE(out[1].hasCacheInfo);
    EXPECT_EQ(out[1].validSeconds, 3600u);
    EXPECT_EQ(out[1].updatedCentiseconds, 12345u);

    std::vector<AddressAttributes> shortOnes;
    EXPECT_FALSE(appendAddressMessages(addressMessage(1, 8).attr(IFA_CACHEINFO, std::uint32_t(5)).done(), shortOnes).ok());
    EXPECT_FALSE(appendAddressMessages(Message(RTM_NEWADDR, QByteArray(3, '\0')).done(), shortOnes).ok());
}

TEST(RtnetlinkRoutes, TableGatewayAndMultipathHops)
{
    const QByteArray bytes =
        routeMessage(RT_TABLE_MAIN, 0).attr(RTA_GATEWAY, ipv4(192, 0, 2, 1)).attr(RTA_OIF, std::uint32_t(4)).done() +
        // A table number above 255 travels in RTA_TABLE.
        routeMessage(RT_TABLE_COMPAT, 24).attr(RTA_TABLE, std::uint32_t(1000)).done() +
        routeMessage(RT_TABLE_MAIN, 0).attr(RTA_MULTIPATH, hop(5, ipv4(198, 51, 100, 1)) + hop(6, ipv4(198, 51, 100, 129))).done();
    std::vector<RouteAttributes> out;
    ASSERT_TRUE(appendRouteMessages(bytes, out).ok());
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].table, RT_TABLE_MAIN);
    EXPECT_EQ(out[0].destinationLength, 0);
    EXPECT_EQ(out[0].gateway, ipv4(192, 0, 2, 1));
    EXPECT_EQ(out[0].outIndex, 4);
    EXPECT_EQ(out[1].table, 1000);
    EXPECT_EQ(out[1].destinationLength, 24);
    ASSERT_EQ(out[2].hops.size(), 2u);
    EXPECT_EQ(out[2].hops[0], std::make_pair(5, ipv4(198, 51, 100, 1)));
    EXPECT_EQ(out[2].hops[1], std::make_pair(6, ipv4(198, 51, 100, 129)));

    // A next hop claiming more bytes than its attribute holds.
    QByteArray broken = hop(5, ipv4(198, 51, 100, 1));
    const std::uint16_t tooLong = 200;
    std::memcpy(broken.data(), &tooLong, sizeof tooLong);
    std::vector<RouteAttributes> rejected;
    EXPECT_FALSE(appendRouteMessages(routeMessage(RT_TABLE_MAIN, 0).attr(RTA_MULTIPATH, broken).done(), rejected).ok());

    // Counted without rows: the table read as the rows read it, other message types left out.
    const struct {
        int table;
        std::int64_t routes;
    } counts[] = {{RT_TABLE_MAIN, 2}, {1000, 1}, {RT_TABLE_LOCAL, 0}};
    for (const auto &c : counts) {
        std::int64_t n = 0;
        ASSERT_TRUE(countRouteMessages(bytes + addressMessage(1, 8).done(), c.table, n).ok());
        EXPECT_EQ(n, c.routes) << c.table;
    }
    std::int64_t n = 0;
    EXPECT_FALSE(countRouteMessages(routeMessage(RT_TABLE_COMPAT, 24).attr(RTA_TABLE, std::uint16_t(1000)).done(),
                                    RT_TABLE_MAIN, n)
                     .ok())
        << "a short table attribute";
    n = 0;
    ASSERT_TRUE(countMessages(bytes + addressMessage(1, 8).done() + addressMessage(2, 24).done(), RTM_NEWADDR, n).ok());
    EXPECT_EQ(n, 2);
}

} // namespace
