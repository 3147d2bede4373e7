// libFuzzer entry over the /proc/net/snmp and /proc/net/sockstat parsers: any text is either
// parsed or refused, and the tables built from whatever was parsed never overflow. Input: the
// text of both files at once (each parser picks its own lines).

#include "platform/linux/kernel/SnmpParser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView text(reinterpret_cast<const char *>(data), qsizetype(size));
    const platform::SockstatCounts sockets = platform::parseSockstat(text);
    const auto counters = platform::parseSnmp(text);
    const platform::SnmpCounters none;
    const platform::SnmpCounters &c = counters.ok() ? *counters : none;
    (void)platform::tcpFromSnmp(c, sockets);
    (void)platform::ipFromSnmp(c);
    (void)platform::udpFromSnmp(c, sockets);
    (void)platform::icmpFromSnmp(c);
    return 0;
}
