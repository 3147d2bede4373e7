// Drives the ping and trace windows on the real echo service and prints, for each, how long a run
// takes and the event loop's longest stall meanwhile. Run inside the client namespace of
// scripts/netns-topology.sh with every router answering (see window_stall.bench.sh). Host names
// of the hops come from a stand-in resolver, so no query leaves the machine. Asserts nothing.
#include "bench/RunUntil.h"
#include "bench/StallMeter.h"
#include "monitor/tools/FrmPing.h"
#include "monitor/tools/FrmTrace.h"
#include "platform/linux/icmp/LinuxEchoService.h"
#include "platform/linux/names/LinuxNameService.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

struct Figures {
    std::vector<double> ms;
    qint64 stallUs = 0;
    int rows = 0;   // hops listed, or log lines
};

void print(const char *what, const Figures &f, const char *target)
{
    std::vector<double> v = f.ms;
    std::sort(v.begin(), v.end());
    if (v.empty())
        return;
    std::printf("%-34s median %7.2f ms  min %7.2f  max %7.2f  (%zu runs, %d rows)%s\n", what, v[v.size() / 2],
                v.front(), v.back(), v.size(), f.rows, target);
    std::printf("%-34s longest event-loop stall %.2f ms  (target < 50 ms)\n", "", f.stallUs / 1e3);
}

// Full traces through the window. A run's time is from the click to the hop row that completes
// it: the window ends the trace in the same call that adds that row.
Figures traces(tools::FrmTrace &window, const QString &host, bool resolve, int runs)
{
    Figures f;
    QElapsedTimer clock;
    qint64 lastRowNs = 0;
    const auto connection = QObject::connect(window.ListView1->model(), &QAbstractItemModel::rowsInserted,
                                             [&] { lastRowNs = clock.nsecsElapsed(); });
    window.Check1->setChecked(resolve);
    window.Host->setText(host);
    runUntil([&] { return window.TraceRT2->isEnabled(); });
    StallMeter meter;
    meter.start();
    for (int i = 0; i < runs; ++i) {
        clock.start();
        window.TraceRT2->click();
        if (!runUntil([&] { return !window.layer().running() && !window.resolving(); })) {
            std::fprintf(stderr, "trace did not end\n");
            break;
        }
        f.ms.push_back((resolve ? clock.nsecsElapsed() : lastRowNs) / 1e6);
    }
    f.stallUs = meter.stopUs();
    f.rows = window.ListView1->topLevelItemCount();
    QObject::disconnect(connection);
    return f;
}

// Default ping runs (four echoes of 32 bytes) through the window.
Figures pings(tools::FrmPing &window, const QString &host, int runs)
{
    Figures f;
    window.Host->setText(host);
    StallMeter meter;
    meter.start();
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        window.cmdPing->click();
        if (!runUntil([&] { return !window.layer().running(); })) {
            std::fprintf(stderr, "ping did not end\n");
            break;
        }
        f.ms.push_back(clock.nsecsElapsed() / 1e6);
    }
    f.stallUs = meter.stopUs();
    f.rows = int(window.layer().state().ReplyCount);
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString target = QString::fromLocal8Bit(argc > 1 ? argv[1] : "127.0.0.1");
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;

    platform::LinuxEchoService echo;
    if (const platform::Status opened = echo.open(); !opened) {
        std::fprintf(stderr, "%s\n", qPrintable(opened.error().message));
        return 1;
    }
    // Every hop gets a name at once: the resolve step's own cost, not a resolver's.
    platform::LinuxNameService names(std::chrono::seconds(10),
                                     {[](const QByteArray &) {
                                          platform::HostLookup none;
                                          none.error = platform::LookupHostNotFound;
                                          return none;
                                      },
                                      [](const platform::IpAddress &address) {
                                          platform::HostLookup found;
                                          found.hostName = QStringLiteral("hop-%1.bench").arg(address.v4() & 0xFF);
                                          found.addresses.append(address);
                                          return found;
                                      }});

    tools::FrmTrace trace(echo, names);
    tools::FrmPing ping(echo, names);
    trace.show();
    ping.show();

    const QByteArray to = " -> " + target.toLocal8Bit();
    std::printf("socket: %s\n",
                echo.openKind() == platform::LinuxEchoService::SocketKind::Raw ? "raw" : "datagram");
    print("FrmTrace full trace", traces(trace, target, false, runs), to.constData());
    print("FrmTrace trace + resolve step", traces(trace, target, true, runs), to.constData());
    print("FrmPing 4 echoes", pings(ping, target, runs), to.constData());
    print("FrmPing 4 echoes", pings(ping, QStringLiteral("127.0.0.1"), runs), " -> 127.0.0.1");
    return 0;
}
