// libFuzzer entry over the TCP table parsers: any bytes as a sock_diag dump (both families, the
// dual-stack attribute included) and as /proc/net/tcp or tcp6 text. Any bytes must give rows or
// an error, never a read outside them.

#include "platform/linux/netlink/TcpTableParser.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // An exact-size copy, so that the sanitizer sees a read past the end.
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    std::vector<platform::DiagSocket> sockets;
    (void)platform::appendTcpDiagMessages(bytes, sockets);
    platform::dropDuplicateSockets(sockets);
    std::vector<platform::TcpRow> rows;
    (void)platform::appendProcNetTcp(bytes, rows);
    return 0;
}
