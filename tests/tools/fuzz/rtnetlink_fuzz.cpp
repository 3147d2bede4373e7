// libFuzzer entry over the rtnetlink parsers: any bytes must give rows or an error, never a read
// outside them. Built with Clang (see CMakeLists.txt); `make test` runs it briefly with the
// samples as seed corpus; for a longer run:
//   rtnetlink_fuzz -max_total_time=60 CORPUS_DIR tests/data/netlink

#include "platform/linux/netlink/RtnetlinkParser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // An exact-size copy, so that the sanitizer sees a read past the end.
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    std::vector<platform::LinkAttributes> links;
    std::vector<platform::LinkCounters> counters;
    (void)platform::appendLinkMessages(bytes, links);
    (void)platform::appendStatsMessages(bytes, counters);
    for (const auto &link : links)
        (void)platform::rowFromLink(link);
    return 0;
}
