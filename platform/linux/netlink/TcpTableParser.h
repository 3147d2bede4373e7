#pragma once

// Pure functions over the kernel's two forms of the TCP table: sock_diag (inet_diag) dump bytes and
// the text of /proc/net/tcp and /proc/net/tcp6. No I/O, no state. Fed by LinuxTcpTable and by the
// tests from captured samples.

#include "platform/Result.h"
#include "platform/TcpTable.h"
#include "platform/linux/netlink/NetlinkMessages.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <vector>

namespace platform {

// One socket of a dump, with the kernel's identity of it (two sockets may share their addresses).
struct DiagSocket {
    TcpRow row;
    std::uint64_t cookie = 0;
};

// Linux's TCP_* state numbers to the table's: ESTABLISHED 5, SYN_SENT 3, SYN_RECV and NEW_SYN_RECV
// 4, FIN_WAIT1 6, FIN_WAIT2 7, TIME_WAIT 11, CLOSE 1, CLOSE_WAIT 8, LAST_ACK 10, LISTEN 2,
// CLOSING 9; anything else 0.
int tcpStateFromLinux(int linuxState);

// The payload (after the netlink header) of a SOCK_DIAG_BY_FAMILY dump request for the TCP
// sockets of one address family (AF_INET or AF_INET6) in every state, but for the sockets only
// bound and never used, which kernels from 6.7 add to such a dump (as CLOSED rows that neither
// /proc nor ss list).
QByteArray tcpDiagRequest(int family);

// Appends one socket per inet_diag message in bytes (whole netlink messages, as one or more recv()
// calls return them), of both families. The addresses of an IPv4 connection on a dual-stack
// socket (::ffff:a.b.c.d) read as IPv4 addresses; a socket on :: that takes IPv4 too (the
// kernel's v6only attribute is 0) is marked dualStack. Stops at NLMSG_DONE. A truncated message, or an
// NLMSG_ERROR carrying an error, gives an Error; sockets appended before it stay in out.
Result<DumpProgress> appendTcpDiagMessages(QByteArrayView bytes, std::vector<DiagSocket> &out);

// The whole-sample form of the above.
Result<std::vector<DiagSocket>> parseTcpDiagMessages(QByteArrayView bytes);

// Keeps the first of sockets with the same cookie, in order: a dump that resumes while the table
// changes can give a socket twice.
void dropDuplicateSockets(std::vector<DiagSocket> &sockets);

// The rows of /proc/net/tcp text (its heading line first), appended to out, in the file's order.
// The same for /proc/net/tcp6 text, mapped addresses read as IPv4; the file does not tell a
// dual-stack socket from an IPv6-only one, so none is marked dualStack.
// A line that is not a table row gives an Error naming it; rows before it stay in out.
Status appendProcNetTcp(QByteArrayView text, std::vector<TcpRow> &out);

} // namespace platform
