#pragma once

#include "platform/TcpTable.h"

#include <functional>

namespace platform {

// The TCP table of the calling thread's network namespace.
//
// A read dumps the IPv4 TCP sockets in every state through NETLINK_SOCK_DIAG (inet_diag), and the
// IPv4 connections of dual-stack IPv6 sockets from a second dump. A dump the kernel marks as
// interrupted is made once more; a socket given twice is kept once. When the kernel refuses the
// dump (no sock_diag, no tcp_diag module, a sandbox), the rows come from /proc/thread-self/net/tcp
// and tcp6 instead. With neither, the read fails with TcpTableNotSupported.
class LinuxTcpTable final : public TcpTable {
public:
    enum class Source { SockDiag, ProcFiles };
    using Reader = std::function<Result<std::vector<TcpRow>>()>;

    // The two ways to read the table; replaceable so tests can refuse one.
    explicit LinuxTcpTable(Reader sockDiag = &LinuxTcpTable::readSockDiag,
                           Reader procFiles = &LinuxTcpTable::readProcFiles);

    Result<std::vector<TcpRow>> read() override;

    // Which way served the last successful read.
    Source lastSource() const { return m_lastSource; }

    static Result<std::vector<TcpRow>> readSockDiag();
    static Result<std::vector<TcpRow>> readProcFiles();

private:
    Reader m_sockDiag;
    Reader m_procFiles;
    Source m_lastSource = Source::SockDiag;
};

} // namespace platform
