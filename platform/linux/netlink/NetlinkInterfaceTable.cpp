#include "platform/linux/netlink/NetlinkInterfaceTable.h"

#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// The link's speed in bits per second from sysfs (which gives Mb/s, or -1 or an error when the
// driver does not know); 0 when unknown.
std::uint64_t speedOf(const QString &name)
{
    const QByteArray path = "/sys/class/net/" + name.toUtf8() + "/speed";
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[32] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return 0;
    const long long megabits = std::strtoll(text, nullptr, 10);
    return megabits > 0 ? std::uint64_t(megabits) * 1000000u : 0;
}

QDateTime bootTime()
{
    timespec up{};
    ::clock_gettime(CLOCK_BOOTTIME, &up);
    return QDateTime::currentDateTime().addMSecs(-(qint64(up.tv_sec) * 1000 + up.tv_nsec / 1000000));
}

} // namespace

NetlinkInterfaceTable::NetlinkInterfaceTable(Mode mode) : m_mode(mode), m_bootTime(bootTime()) {}

Status NetlinkInterfaceTable::openSockets()
{
    if (!m_watchSocket) {
        // Listen before dumping, so that no change between the dump and the listening is missed.
        auto watch = NetlinkSocket::open(NETLINK_ROUTE, RTMGRP_LINK);
        if (!watch)
            return watch.error();
        m_watchSocket.emplace(std::move(watch).value());
        m_stale = true;
    }
    if (!m_dumpSocket) {
        auto dump = NetlinkSocket::open(NETLINK_ROUTE);
        if (!dump)
            return dump.error();
        m_dumpSocket.emplace(std::move(dump).value());
    }
    return ok();
}

void NetlinkInterfaceTable::fail()
{
    // A dump abandoned half way leaves replies behind, and the rows may be out of date: start over.
    m_dumpSocket.reset();
    m_stale = true;
}

void NetlinkInterfaceTable::noteStatus(const LinkAttributes &link, const QDateTime &now)
{
    const int status = operStatusFromLink(link.flags, link.operState);
    auto [it, inserted] = m_seen.try_emplace(link.index);
    if (inserted) {
        it->second = Seen{status, m_watching ? now : m_bootTime};
    } else if (it->second.operStatus != status) {
        it->second.operStatus = status;
        it->second.lastChange = now;
    }
}

Result<bool> NetlinkInterfaceTable::drainAnnouncements()
{
    m_heard.clear();
    auto pending = m_watchSocket->drain([this](QByteArrayView chunk) {
        return appendLinkMessages(chunk, m_heard);
    });
    if (!pending)
        return pending.error();
    if (!m_heard.empty() && m_watching) {
        const QDateTime now = QDateTime::currentDateTime();
        for (const LinkAttributes &link : m_heard)
            noteStatus(link, now);
    }
    return *pending;
}

// Announcements are read when the owner said some are waiting, or at every read when it does not
// watch them.
Result<bool> NetlinkInterfaceTable::announcementsSinceLastRead()
{
    if (m_announcementsTold && !m_announcementsPending)
        return false;
    Result<bool> heard = drainAnnouncements();
    if (heard)
        m_announcementsPending = false;
    return heard;
}

int NetlinkInterfaceTable::linkChangeDescriptor()
{
    if (const Status opened = openSockets(); !opened)
        return -1;
    m_announcementsTold = true;
    return m_watchSocket->fd();
}

Status NetlinkInterfaceTable::refreshLinks(bool withCounters)
{
    std::vector<LinkAttributes> links;
    links.reserve(m_links.size());
    bool interrupted = false;
    const Status dumped = m_dumpSocket->dump(RTM_GETLINK, linkDumpRequest(withCounters),
                                             [&](QByteArrayView chunk) {
                                                 auto progress = appendLinkMessages(chunk, links);
                                                 if (progress && progress->interrupted)
                                                     interrupted = true;
                                                 return progress;
                                             });
    if (!dumped)
        return dumped;
    ++m_linkDumps;
    m_links = std::move(links);
    m_stale = interrupted;

    const QDateTime now = QDateTime::currentDateTime();
    std::unordered_map<int, Seen> seen;
    seen.reserve(m_links.size());
    for (const LinkAttributes &link : m_links) {
        noteStatus(link, now);
        seen.emplace(link.index, m_seen[link.index]);
    }
    m_seen = std::move(seen); // forget links that are gone
    m_watching = true;
    return ok();
}

void NetlinkInterfaceTable::rebuildTemplates(bool readSpeeds)
{
    std::vector<InterfaceRow> templates;
    templates.reserve(m_links.size());
    std::unordered_map<int, std::size_t> position;
    position.reserve(m_links.size());
    for (const LinkAttributes &link : m_links) {
        InterfaceRow row = rowFromLink(link);
        const auto old = m_position.find(link.index);
        row.speedBitsPerSecond = (readSpeeds || old == m_position.end())
                                     ? speedOf(link.name)
                                     : m_templates[old->second].speedBitsPerSecond;
        row.lastChange = m_seen[link.index].lastChange;
        position.emplace(link.index, templates.size());
        templates.push_back(std::move(row));
    }
    m_templates = std::move(templates);
    m_position = std::move(position);
}

Result<std::vector<InterfaceRow>> NetlinkInterfaceTable::read()
{
    if (const Status opened = openSockets(); !opened)
        return opened.error();
    auto rows = m_mode == Mode::Cached ? readCached() : readDumpEveryRead();
    if (!rows)
        fail();
    return rows;
}

Result<std::vector<InterfaceRow>> NetlinkInterfaceTable::readCached()
{
    auto announced = announcementsSinceLastRead();
    if (!announced)
        return announced.error();

    bool refreshed = false;
    if (m_stale || *announced) {
        if (const Status s = refreshLinks(false); !s)
            return s.error();
        rebuildTemplates(true);
        refreshed = true;
    }

    for (int attempt = 0;; ++attempt) {
        m_counters.clear();
        bool interrupted = false;
        const Status dumped = m_dumpSocket->dump(RTM_GETSTATS, statsDumpRequest(), [&](QByteArrayView chunk) {
            auto progress = appendStatsMessages(chunk, m_counters);
            if (progress && progress->interrupted)
                interrupted = true;
            return progress;
        });
        if (!dumped) {
            const int err = dumped.error().code;
            if (err == EOPNOTSUPP || err == EINVAL) {
                // A kernel without statistics dumps (before 4.7): counters come with the links.
                m_mode = Mode::DumpEveryRead;
                return readDumpEveryRead();
            }
            return dumped.error();
        }
        if (interrupted)
            m_stale = true;

        bool known = true;
        for (const LinkCounters &c : m_counters) {
            if (!m_position.contains(c.index)) {
                known = false;
                break;
            }
        }
        if (known || refreshed || attempt > 0)
            break;
        // An interface appeared since the rows were made, and its announcement is not read yet.
        if (const Status s = refreshLinks(false); !s)
            return s.error();
        rebuildTemplates(false);
        refreshed = true;
    }

    std::vector<InterfaceRow> rows;
    rows.reserve(m_counters.size());
    for (std::size_t i = 0; i < m_counters.size(); ++i) {
        const LinkCounters &c = m_counters[i];
        // Both dumps walk the links in the same order, so the row is nearly always at i.
        std::size_t at = i;
        if (at >= m_templates.size() || m_templates[at].index != c.index) {
            const auto found = m_position.find(c.index);
            if (found == m_position.end())
                continue; // appeared during this read; the next read shows it
            at = found->second;
        }
        rows.push_back(m_templates[at]);
        putCounters(rows.back(), c);
    }
    return rows;
}

Result<std::vector<InterfaceRow>> NetlinkInterfaceTable::readDumpEveryRead()
{
    auto announced = announcementsSinceLastRead();
    if (!announced)
        return announced.error();
    const bool changed = m_stale || *announced;
    if (const Status s = refreshLinks(true); !s)
        return s.error();
    rebuildTemplates(changed);

    std::vector<InterfaceRow> rows;
    rows.reserve(m_links.size());
    for (std::size_t i = 0; i < m_links.size(); ++i) {
        rows.push_back(m_templates[i]);
        putCounters(rows.back(), m_links[i].counters);
    }
    return rows;
}

} // namespace platform
