// The connection table with 10,000 TCP sockets: opens N connected pairs on 127.0.0.1, or on ::1
// with "6" (2N + 1 sockets with the listener) in the current network namespace, then prints, side by side, the time
// of `ss -tan` and of our table reads, and, through FrmNetstat, the time from "Update List" to all
// rows shown and painted and to the load's end with every name settled, the event loop's longest
// stall during a load, and the time to build the save list and to write it. Host names come from
// a stand-in resolver (every address named at once), so no query leaves the machine. Run it in a
// namespace of its own (see netstat_load.bench.sh). Asserts nothing.
//
//   netstat_load [PAIRS [RUNS [HOLD_SECONDS [6]]]]   HOLD_SECONDS keeps the windows up for a screenshot
#include "bench/RunUntil.h"
#include "bench/StallMeter.h"
#include "monitor/info/FrmNetstat.h"
#include "platform/linux/names/LinuxNameService.h"
#include "platform/linux/netlink/LinuxTcpTable.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// Opens `pairs` connections to a listener on 127.0.0.1:port (::1 for IPv6) and accepts each; the
// sockets stay open until the program ends. False (with a reason printed) when they cannot all be
// opened.
bool openPairs(int pairs, int port, bool ipv6)
{
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, rlim_t(2 * pairs + 256));
    setrlimit(RLIMIT_NOFILE, &limit);

    sockaddr_storage storage{};
    socklen_t size = 0;
    if (ipv6) {
        auto &server = reinterpret_cast<sockaddr_in6 &>(storage);
        server.sin6_family = AF_INET6;
        server.sin6_port = htons(std::uint16_t(port));
        server.sin6_addr = in6addr_loopback;
        size = sizeof server;
    } else {
        auto &server = reinterpret_cast<sockaddr_in &>(storage);
        server.sin_family = AF_INET;
        server.sin_port = htons(std::uint16_t(port));
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        size = sizeof server;
    }
    const auto *server = reinterpret_cast<const sockaddr *>(&storage);
    const int listener = socket(storage.ss_family, SOCK_STREAM, 0);
    if (bind(listener, server, size) < 0 || listen(listener, 1024) < 0) {
        std::perror("listen");
        return false;
    }
    for (int i = 0; i < pairs; ++i) {
        const int client = socket(storage.ss_family, SOCK_STREAM, 0);
        if (client < 0 || connect(client, server, size) < 0 ||
            accept(listener, nullptr, nullptr) < 0) {
            std::perror("pair");
            return false;
        }
    }
    return true;
}

void print(const char *what, std::vector<double> ms, const char *note = "")
{
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s median %8.2f ms  min %8.2f  max %8.2f  (%zu runs)%s\n", what, ms[ms.size() / 2], ms.front(),
                ms.back(), ms.size(), note);
}

template <typename F>
std::vector<double> timed(int runs, F &&work)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        work();
        ms.push_back(clock.nsecsElapsed() / 1e6);
    }
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int pairs = argc > 1 ? std::max(0, std::atoi(argv[1])) : 5000; // 0: the table as it is
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const int holdSeconds = argc > 3 ? std::atoi(argv[3]) : 0;
    const bool ipv6 = argc > 4 && std::strcmp(argv[4], "6") == 0;
    if (pairs > 0 && !openPairs(pairs, 7000, ipv6))
        return 1;

    qsizetype ssLines = 0;
    const auto ss = timed(runs, [&] {
        QProcess p;
        p.start(QStringLiteral("ss"), {QStringLiteral("-tan")});
        p.waitForFinished(30000);
        ssLines = p.readAllStandardOutput().count('\n');
    });
    std::size_t diagRows = 0, procRows = 0;
    const auto diag = timed(runs, [&] {
        auto rows = platform::LinuxTcpTable::readSockDiag();
        diagRows = rows ? rows->size() : 0;
    });
    const auto proc = timed(runs, [&] {
        auto rows = platform::LinuxTcpTable::readProcFiles();
        procRows = rows ? rows->size() : 0;
    });
    std::printf("sockets: ss -tan lists %lld, sock_diag %zu, /proc %zu\n", (long long)(ssLines - 1), diagRows, procRows);
    print("ss -tan (the whole program)", ss);
    print("our table read, sock_diag", diag);
    print("our table read, /proc/net/tcp (fallback)", proc);

    platform::LinuxTcpTable table;
    platform::LinuxNameService names(std::chrono::seconds(10),
                                     {[](const QByteArray &) {
                                          platform::HostLookup none;
                                          none.error = platform::LookupHostNotFound;
                                          return none;
                                      },
                                      [](const platform::IpAddress &address) {
                                          platform::HostLookup found;
                                          const bool loopback = address == platform::IpAddress(INADDR_LOOPBACK) ||
                                                                address == *platform::IpAddress::fromText(u"::1");
                                          found.hostName = loopback ? QStringLiteral("localhost") : QString();
                                          found.error = found.hostName.isEmpty() ? platform::LookupHostNotFound
                                                                                 : platform::LookupOk;
                                          return found;
                                      }});
    QPointer<info::FrmNetstatSave> saveWindow;
    info::FrmNetstat window(table, names, &saveWindow);
    window.show();
    runUntil([&] { return window.isVisible(); });

    QElapsedTimer clock;
    qint64 shownNs = 0, paintedNs = 0, settledNs = 0;
    bool waitingForPaint = false;
    QObject::connect(&window, &info::FrmNetstat::rowsShown, [&] {
        shownNs = clock.nsecsElapsed();
        waitingForPaint = true;
    });
    QObject::connect(&window, &info::FrmNetstat::loadFinished, [&] { settledNs = clock.nsecsElapsed(); });
    struct PaintWatch : QObject {
        std::function<void()> onPaint;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint)
                onPaint();
            return false;
        }
    } watch;
    watch.onPaint = [&] {
        if (waitingForPaint) {
            waitingForPaint = false;
            paintedNs = clock.nsecsElapsed();
        }
    };
    window.ListView1->viewport()->installEventFilter(&watch);

    // What the machine alone costs: the longest gap of an idle event loop over 300 ms.
    StallMeter meter;
    meter.start();
    runUntil([&] { return meter.elapsedMs() >= 300; });
    const qint64 idleStallUs = meter.stopUs();

    std::vector<double> shown, painted, settled;
    meter.start();
    for (int i = 0; i < runs; ++i) {
        clock.start();
        window.Command1->click();
        if (!runUntil([&] { return !window.loading() && !waitingForPaint; })) {
            std::fprintf(stderr, "the load did not end\n");
            return 1;
        }
        shown.push_back(shownNs / 1e6);
        painted.push_back(paintedNs / 1e6);
        settled.push_back(settledNs / 1e6);
    }
    const qint64 stallUs = meter.stopUs();
    std::printf("rows in the window: %d\n", window.model().rowCount());
    print("Update List -> all rows in the list", shown, "  (target <= 100 ms)");
    print("Update List -> rows painted", painted);
    print("Update List -> names settled, load ended", settled, "  (target <= 300 ms)");
    std::printf("%-44s %.2f ms  (target < 50 ms; idle event loop on this machine: %.2f ms)\n",
                "longest event-loop stall during the loads", stallUs / 1e3, idleStallUs / 1e3);

    const auto build = timed(runs, [&] { window.Command2->click(); });
    print("Save List (build and show the save list)", build, "  (target < 1 s)");
    std::printf("save list lines: %d\n", saveWindow ? int(saveWindow->lines().size()) : 0);
    QTemporaryDir dir;
    const auto write = timed(runs, [&] { saveWindow->saveTo(dir.filePath(QStringLiteral("NetStat.txt"))); });
    print("Save To File (write the file)", write);

    if (holdSeconds > 0) {
        QTimer::singleShot(holdSeconds * 1000, &app, &QApplication::quit);
        return app.exec();
    }
    delete saveWindow;
    return 0;
}
