#pragma once

#include "platform/InterfaceTable.h"
#include "platform/linux/netlink/NetlinkSocket.h"
#include "platform/linux/netlink/RtnetlinkParser.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <unordered_map>
#include <vector>

namespace platform {

// The interface table from rtnetlink.
//
// A read takes the counters from one RTM_GETSTATS dump (64-bit link counters only). The rest of a
// row (name, alias, type, MTU, address, flags, operational state, speed) is kept from the last
// RTM_GETLINK dump, which is made again only when needed: the first time, when a socket listening
// to the kernel's link announcements has something waiting (or lost announcements), after a dump
// that the kernel marked as interrupted, and when the counters name an interface the rows lack.
// Speed comes from /sys/class/net/<name>/speed at those refreshes only.
//
// LastChange: Linux keeps no time of an interface's last change. A row gives the system's boot
// time while its operational status (0-5 scale) is what it was when this reader first saw it, and
// the wall-clock time at which this reader saw the status change otherwise. An interface that
// appears after the first read gives the time it was first seen. Changes are noticed from the
// announcements, so a change and its reversal between two reads still count.
//
// Sockets are opened on the first read, in the network namespace of the calling thread, and kept.
// Not thread-safe; use it from one thread.
class NetlinkInterfaceTable final : public InterfaceTable {
public:
    enum class Mode {
        Cached,        // as above
        DumpEveryRead, // a full RTM_GETLINK dump with its counters at every read
    };

    explicit NetlinkInterfaceTable(Mode mode = Mode::Cached);

    Result<std::vector<InterfaceRow>> read() override;
    // The socket that hears the kernel's link announcements (opened here if need be).
    int linkChangeDescriptor() override;
    void linkChangesPending() override { m_announcementsPending = true; }

    // How many RTM_GETLINK dumps the reader has made so far.
    int linkDumps() const { return m_linkDumps; }

private:
    struct Seen {
        int operStatus = 0;
        QDateTime lastChange;
    };

    Status openSockets();
    Result<bool> drainAnnouncements();
    Result<bool> announcementsSinceLastRead();
    Status refreshLinks(bool withCounters);
    void noteStatus(const LinkAttributes &link, const QDateTime &now);
    void rebuildTemplates(bool readSpeeds);
    Result<std::vector<InterfaceRow>> readCached();
    Result<std::vector<InterfaceRow>> readDumpEveryRead();
    void fail();

    Mode m_mode;
    std::optional<NetlinkSocket> m_dumpSocket;
    std::optional<NetlinkSocket> m_watchSocket;
    bool m_stale = true;
    bool m_announcementsTold = false;   // the owner watches the announcements and tells of them
    bool m_announcementsPending = true; // told, or never drained yet
    bool m_watching = false; // the first link dump is done: later statuses are changes
    int m_linkDumps = 0;
    QDateTime m_bootTime;

    std::vector<LinkAttributes> m_links;   // the last link dump
    std::vector<LinkAttributes> m_heard;   // announcements, reused
    std::vector<LinkCounters> m_counters;  // the last statistics dump, reused
    std::vector<InterfaceRow> m_templates; // one row per link without counters, in dump order
    std::unordered_map<int, std::size_t> m_position; // index -> m_templates position
    std::unordered_map<int, Seen> m_seen;            // index -> status and its change time
};

} // namespace platform
