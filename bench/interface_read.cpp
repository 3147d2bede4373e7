// One interface-table read, in microseconds, in the network namespace it runs in: the reader as
// the programs use it (counters from a statistics dump, link rows kept until the kernel announces
// a change) against a full RTM_GETLINK dump with counters at every read.

#include "platform/linux/netlink/NetlinkInterfaceTable.h"

#include "platform/linux/netlink/NetlinkSocket.h"
#include "platform/linux/netlink/RtnetlinkParser.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>

namespace {

void read(benchmark::State &state, platform::NetlinkInterfaceTable::Mode mode)
{
    platform::NetlinkInterfaceTable table(mode);
    auto first = table.read(); // opens the sockets and makes the first link rows
    if (!first) {
        state.SkipWithError(first.error().message.toStdString().c_str());
        return;
    }
    std::size_t rows = 0;
    for (auto _ : state) {
        auto result = table.read();
        if (!result) {
            state.SkipWithError(result.error().message.toStdString().c_str());
            return;
        }
        rows = result->size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["interfaces"] = double(rows);
    state.counters["link_dumps"] = double(table.linkDumps());
}

// The floor under the cached read: the statistics dump and its parsing, no rows built.
void statsDumpOnly(benchmark::State &state)
{
    auto socket = platform::NetlinkSocket::open(NETLINK_ROUTE);
    if (!socket) {
        state.SkipWithError(socket.error().message.toStdString().c_str());
        return;
    }
    const QByteArray request = platform::statsDumpRequest();
    std::vector<platform::LinkCounters> counters;
    for (auto _ : state) {
        counters.clear();
        auto done = socket.value().dump(RTM_GETSTATS, request, [&](QByteArrayView chunk) {
            return platform::appendStatsMessages(chunk, counters);
        });
        if (!done) {
            state.SkipWithError(done.error().message.toStdString().c_str());
            return;
        }
    }
    state.counters["interfaces"] = double(counters.size());
}

} // namespace

// On a shared machine the median and the least of several runs say more than one run.
double least(const std::vector<double> &v)
{
    return *std::min_element(v.begin(), v.end());
}

BENCHMARK(statsDumpOnly)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", least);

BENCHMARK_CAPTURE(read, cached_links_stats_dump, platform::NetlinkInterfaceTable::Mode::Cached)
    ->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", least);
BENCHMARK_CAPTURE(read, full_link_dump_every_read, platform::NetlinkInterfaceTable::Mode::DumpEveryRead)
    ->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", least);

BENCHMARK_MAIN();
