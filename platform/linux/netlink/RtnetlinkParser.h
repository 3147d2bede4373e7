#pragma once

// Pure functions over rtnetlink dump bytes: no I/O, no state. Fed by NetlinkInterfaceTable from its
// sockets and by the tests from captured samples.

#include "platform/InterfaceTable.h"
#include "platform/Result.h"
#include "platform/linux/netlink/NetlinkMessages.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <vector>

namespace platform {

// The kernel's 64-bit counters of one link (the fields of rtnl_link_stats64 the table shows).
struct LinkCounters {
    int index = 0;
    std::uint64_t rxPackets = 0;
    std::uint64_t txPackets = 0;
    std::uint64_t rxBytes = 0;
    std::uint64_t txBytes = 0;
    std::uint64_t rxErrors = 0;
    std::uint64_t txErrors = 0;
    std::uint64_t rxDropped = 0;
    std::uint64_t txDropped = 0;
    std::uint64_t multicast = 0; // received multicast packets
    std::uint64_t rxNoHandler = 0; // received, dropped for want of a protocol handler
};

// The attributes of one RTM_NEWLINK message.
struct LinkAttributes {
    int index = 0;
    unsigned arphrdType = 0; // ifi_type, an ARPHRD_* value
    unsigned flags = 0;      // ifi_flags, IFF_* bits
    int mtu = 0;
    int operState = 0;       // IF_OPER_*; 0 (unknown) when the message has none
    QByteArray address;      // IFLA_ADDRESS as sent, empty when absent
    QString name;
    QString alias;           // empty when the link has none
    bool hasCounters = false; // IFLA_STATS64 was present
    LinkCounters counters;
};

// Appends one row per RTM_NEWLINK message in bytes (whole netlink messages, as one or more recv()
// calls return them); other message types are skipped. Stops at NLMSG_DONE. A truncated or
// malformed message, or an NLMSG_ERROR carrying an error, gives an Error; rows appended before it
// stay in out. Never reads outside bytes.
Result<DumpProgress> appendLinkMessages(QByteArrayView bytes, std::vector<LinkAttributes> &out);

// The same for RTM_NEWSTATS messages carrying IFLA_STATS_LINK_64.
Result<DumpProgress> appendStatsMessages(QByteArrayView bytes, std::vector<LinkCounters> &out);

// Whole-sample forms of the two above.
Result<std::vector<LinkAttributes>> parseLinkMessages(QByteArrayView bytes);
Result<std::vector<LinkCounters>> parseStatsMessages(QByteArrayView bytes);

// The payloads (after the netlink header) of the two dump requests: every link, with its 64-bit
// counters or without them (RTEXT_FILTER_SKIP_STATS); and the 64-bit counters of every link.
QByteArray linkDumpRequest(bool withCounters);
QByteArray statsDumpRequest();

// ARPHRD_* to the interface type numbers of InterfaceTable.h (anything unlisted is 1, other).
int interfaceTypeFromArphrd(unsigned arphrdType);

// IFF_UP gives 1 (up), else 2 (down).
int adminStatusFromFlags(unsigned flags);

// The kernel's RFC 2863 operational state to the six-step scale of InterfaceTable.h:
//   administratively down                 -> 0 non-operational
//   IF_OPER_NOTPRESENT                    -> 0 non-operational (hardware missing)
//   IF_OPER_DOWN, IF_OPER_LOWERLAYERDOWN  -> 2 disconnected (no carrier, or the lower link is down)
//   IF_OPER_DORMANT, IF_OPER_TESTING      -> 3 connecting (waiting for an event, e.g. 802.1X)
//   IF_OPER_UP                            -> 5 operational
//   IF_OPER_UNKNOWN                       -> 5 when IFF_RUNNING, else 1 unreachable; many virtual
//                                            links (loopback, tunnels, ifb) never report a state
// 4 (connected) is the other system's state for a WAN link that is connected but idle; Linux has
// no such state, so it is never given.
int operStatusFromLink(unsigned flags, int operState);

// A row from a link's attributes: everything but speed, last change and counters.
InterfaceRow rowFromLink(const LinkAttributes &link);

// Puts a link's counters into a row. Packets received as unicast are all received packets less
// multicast ones; Linux keeps no count of non-unicast packets sent (0) and no current output queue
// length (0: txqueuelen is a capacity, not a length).
void putCounters(InterfaceRow &row, const LinkCounters &counters);

// The attributes of one RTM_NEWADDR message.
struct AddressAttributes {
    int index = 0;
    int family = 0;
    int prefixLength = 0;
    unsigned flags = 0;         // IFA_F_* bits, the 32-bit IFA_FLAGS where sent
    QByteArray address;         // IFA_LOCAL, else IFA_ADDRESS: the host's own address
    bool hasCacheInfo = false;  // IFA_CACHEINFO was present
    std::uint32_t validSeconds = 0xFFFFFFFFu; // remaining valid lifetime; all ones: forever
    std::uint32_t updatedCentiseconds = 0;    // when the address was last set, since boot
};

// The attributes of one RTM_NEWROUTE message.
struct RouteAttributes {
    int family = 0;
    int table = 0;             // RTA_TABLE where sent, else rtm_table
    int destinationLength = 0; // 0 for a default route
    int type = 0;              // RTN_*
    QByteArray gateway;        // empty without one
    int outIndex = 0;          // RTA_OIF, 0 without one
    // The hops of a multipath route (RTA_MULTIPATH): interface index and gateway.
    std::vector<std::pair<int, QByteArray>> hops;
};

Result<DumpProgress> appendAddressMessages(QByteArrayView bytes, std::vector<AddressAttributes> &out);
Result<DumpProgress> appendRouteMessages(QByteArrayView bytes, std::vector<RouteAttributes> &out);

// Counts the messages of a dump without building their rows: every message of `type`
// (RTM_NEWLINK, RTM_NEWADDR), or for RTM_NEWROUTE those of routing table `table`.
Result<DumpProgress> countMessages(QByteArrayView bytes, std::uint16_t type, std::int64_t &count);
Result<DumpProgress> countRouteMessages(QByteArrayView bytes, int table, std::int64_t &count);

// Dump requests for the addresses or routes of one family (AF_INET, ...).
QByteArray addressDumpRequest(int family);
QByteArray routeDumpRequest(int family);

} // namespace platform
