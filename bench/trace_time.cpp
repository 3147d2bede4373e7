// Times full traces and ping runs through the echo service and measures the event loop's
// longest stall meanwhile. Run inside the client namespace of scripts/netns-topology.sh (see
// trace_time.bench.sh). Prints figures; asserts nothing.
#include "bench/StallMeter.h"
#include "platform/linux/icmp/LinuxEchoService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// Sends TTL 1, 2, ... one after the other until the target (or an error) ends the trace.
// Returns the number of hops; runs the event loop meanwhile.
int trace(platform::EchoService &echo, const platform::IpAddress &target)
{
    QEventLoop loop;
    int hops = 0;
    std::function<void(int)> probe = [&](int ttl) {
        const platform::Status sent = echo.send({target, ttl, QByteArray(32, ' '), 2700}, &loop,
                                                [&, ttl](const platform::EchoReply &r) {
            hops = ttl;
            const bool onward = r.status == platform::EchoTtlExpiredTransit
                                || r.status == platform::EchoTimedOut;
            if (onward && ttl < 255)
                probe(ttl + 1);
            else
                loop.quit();
        });
        if (!sent) {
            std::fprintf(stderr, "%s\n", qPrintable(sent.error().message));
            loop.quit();
        }
    };
    probe(1);
    loop.exec();
    return hops;
}

// Four echoes, each sent when the previous one is answered, as a ping run does.
int ping(platform::EchoService &echo, const platform::IpAddress &target, int count)
{
    QEventLoop loop;
    int replies = 0;
    std::function<void(int)> next = [&](int left) {
        if (left == 0) {
            loop.quit();
            return;
        }
        const platform::Status sent = echo.send({target, 255, QByteArray(32, ' '), 2700}, &loop,
                                                [&, left](const platform::EchoReply &r) {
            replies += r.status == platform::EchoSuccess;
            next(left - 1);
        });
        if (!sent)
            loop.quit();
    };
    next(count);
    loop.exec();
    return replies;
}

// Runs the event loop for a while without work: between the runs through the probe helper, whose
// budget (a burst of 16 probes, then 500 a second) refills meanwhile, so that each run measures
// probes sent rather than probes refused. Idle, so no stall for the meter.
void idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const char *targetText = argc > 1 ? argv[1] : "127.0.0.1";
    const int runs = argc > 2 ? std::atoi(argv[2]) : 20;
    // "helper": through the probe helper beside this program, as a user without ICMP sockets.
    const bool throughHelper = argc > 3 && std::strcmp(argv[3], "helper") == 0;
    const auto parsed = platform::IpAddress::fromText(QString::fromLocal8Bit(targetText));
    if (!parsed) {
        std::fprintf(stderr, "usage: %s ADDRESS (IPv4 or IPv6) [RUNS [helper]]\n", argv[0]);
        return 2;
    }
    const platform::IpAddress target = *parsed;

    using Kind = platform::LinuxEchoService::SocketKind;
    platform::LinuxEchoService echo(throughHelper ? Kind::Helper : Kind::Automatic);
    QElapsedTimer opening;
    opening.start();
    if (const platform::Status opened = echo.open(); !opened) {
        std::fprintf(stderr, "%s\n", qPrintable(opened.error().message));
        return 1;
    }
    const double openMs = opening.nsecsElapsed() / 1e6;
    const char *kinds[] = {"none", "datagram", "raw", "probe helper"};
    const char *kind = kinds[int(echo.openKind())];

    StallMeter meter;
    // The meter runs across all runs of a kind, so each gap includes the work between runs.
    std::vector<double> traceMs;
    int hops = 0;
    meter.start();
    const int pauseMs = throughHelper ? 40 : 0;
    for (int i = 0; i < runs; ++i) {
        idle(pauseMs);
        QElapsedTimer t;
        t.start();
        hops = trace(echo, target);
        traceMs.push_back(t.nsecsElapsed() / 1e6);
    }
    const qint64 traceStallUs = meter.stopUs();
    std::vector<double> pingMs;
    int replies = 0;
    meter.start();
    for (int i = 0; i < runs; ++i) {
        idle(pauseMs);
        QElapsedTimer t;
        t.start();
        replies = ping(echo, target, 4);
        pingMs.push_back(t.nsecsElapsed() / 1e6);
    }
    const qint64 pingStallUs = meter.stopUs();

    std::printf("socket: %s (opened in %.2f ms), target %s, %d runs each\n", kind, openMs, targetText, runs);
    std::printf("full trace (%d hops): median %.2f ms, min %.2f ms, max %.2f ms  (target < 100 ms)\n",
                hops, median(traceMs), *std::min_element(traceMs.begin(), traceMs.end()),
                *std::max_element(traceMs.begin(), traceMs.end()));
    std::printf("4-echo ping (%d replies): median %.2f ms\n", replies, median(pingMs));
    std::printf("longest event-loop stall: trace %.2f ms, ping %.2f ms  (target < 50 ms)\n",
                traceStallUs / 1e3, pingStallUs / 1e3);
    return 0;
}
