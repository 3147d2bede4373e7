#include "platform/linux/netlink/LinuxTcpTable.h"

#include "platform/linux/netlink/NetlinkSocket.h"
#include "platform/linux/netlink/TcpTableParser.h"

#include <QFile>

#include <linux/sock_diag.h>
#include <sys/socket.h>

#include <cerrno>

namespace platform {

namespace {

// One dump of a family's sockets, appended to out; made again (from scratch) once if the kernel
// says the table changed under it. A second interruption keeps what came: the duplicates are
// dropped afterwards, and a socket missed was opened or closed during the read anyway.
Status dumpFamily(NetlinkSocket &socket, int family, std::vector<DiagSocket> &out)
{
    const QByteArray request = tcpDiagRequest(family);
    const std::size_t before = out.size();
    for (int attempt = 0;; ++attempt) {
        bool interrupted = false;
        const Status dumped = socket.dump(SOCK_DIAG_BY_FAMILY, request, [&](QByteArrayView chunk) {
            auto progress = appendTcpDiagMessages(chunk, out);
            if (progress && progress->interrupted)
                interrupted = true;
            return progress;
        });
        if (!dumped)
            return dumped;
        if (!interrupted || attempt == 1)
            return ok();
        out.resize(before);
    }
}

} // namespace

LinuxTcpTable::LinuxTcpTable(Reader sockDiag, Reader procFiles)
    : m_sockDiag(std::move(sockDiag)), m_procFiles(std::move(procFiles))
{
}

Result<std::vector<TcpRow>> LinuxTcpTable::read()
{
    auto rows = m_sockDiag();
    if (rows) {
        m_lastSource = Source::SockDiag;
        return rows;
    }
    rows = m_procFiles();
    if (rows)
        m_lastSource = Source::ProcFiles;
    return rows;
}

Result<std::vector<TcpRow>> LinuxTcpTable::readSockDiag()
{
    auto socket = NetlinkSocket::open(NETLINK_SOCK_DIAG);
    if (!socket)
        return socket.error();
    std::vector<DiagSocket> sockets;
    if (const Status v4 = dumpFamily(socket.value(), AF_INET, sockets); !v4)
        return v4.error();
    // IPv4 connections on dual-stack sockets; a system without IPv6 refuses this dump, and then
    // there are none.
    const std::size_t v4Count = sockets.size();
    if (const Status v6 = dumpFamily(socket.value(), AF_INET6, sockets); !v6)
        sockets.resize(v4Count);
    dropDuplicateSockets(sockets);

    std::vector<TcpRow> rows;
    rows.reserve(sockets.size());
    for (const DiagSocket &s : sockets)
        rows.push_back(s.row);
    return rows;
}

Result<std::vector<TcpRow>> LinuxTcpTable::readProcFiles()
{
    // thread-self: the namespace of this thread, which may differ from the process's.
    std::vector<TcpRow> rows;
    QFile v4(QStringLiteral("/proc/thread-self/net/tcp"));
    if (!v4.open(QIODevice::ReadOnly)) {
        if (!QFile::exists(v4.fileName()))
            return Error{TcpTableNotSupported, QStringLiteral("not supported by this system.")};
        return Error{EACCES, QStringLiteral("Cannot read %1: %2").arg(v4.fileName(), v4.errorString())};
    }
    if (const Status parsed = appendProcNetTcp(v4.readAll(), rows); !parsed)
        return parsed.error();
    QFile v6(QStringLiteral("/proc/thread-self/net/tcp6"));
    if (v6.open(QIODevice::ReadOnly)) {
        const std::size_t v4Count = rows.size();
        if (!appendProcNetTcp(v6.readAll(), rows))
            rows.resize(v4Count);
    }
    return rows;
}

} // namespace platform
