// Drives the port scanner window on the real socket layer and prints how long a scan takes and
// the event loop's longest stall meanwhile, or the CPU its progress display costs. Run inside a
// network namespace (see port_scan.bench.sh): it scans that namespace's loopback, where it opens
// listeners of its own. Asserts nothing.
//   port_scan full SOCKETS            ports 1-65535 of 127.0.0.1
//   port_scan full6 SOCKETS           ports 1-65535 of ::1
//   port_scan range LOWER UPPER SOCKETS
//   port_scan progress-cpu SECONDS    CPU while a scan waits on a host that drops every probe
//   port_scan hold SECONDS            only the listeners, for a peer to scan
//   port_scan bare                    a plain loop of blocking connects over 1-65535, for reference
#include "bench/StallMeter.h"
#include "monitor/tools/FrmPortScanner.h"
#include "platform/linux/names/LinuxNameService.h"
#include "platform/linux/sockets/LinuxSocketService.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

bool runUntil(const std::function<bool()> &done, int limitMs)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    poll.start(1);
    loop.exec();
    return done();
}

// Listeners on 127.0.0.1 and on ::1, so a scan of either finds the same ports.
void listenOn(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(std::uint16_t(port));
    const int fd6 = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 a6{};
    a6.sin6_family = AF_INET6;
    a6.sin6_addr = in6addr_loopback;
    a6.sin6_port = htons(std::uint16_t(port));
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(fd, 64) != 0 ||
        ::bind(fd6, reinterpret_cast<sockaddr *>(&a6), sizeof a6) != 0 || ::listen(fd6, 64) != 0)
        std::fprintf(stderr, "cannot listen on %d\n", port);
}

QString g_target = QStringLiteral("127.0.0.1");

double cpuSeconds()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void start(tools::FrmPortScanner &w, int lower, int upper, int sockets)
{
    w.txtIP->setText(g_target);
    w.txtLowerBound->setText(QString::number(lower));
    w.txtUpperBound->setText(QString::number(upper));
    w.txtMaxConnections->setText(QString::number(sockets));
    w.cmdScan->click();
}

} // namespace

int main(int argc, char **argv)
{
    const QByteArray mode = argc > 1 ? argv[1] : "full";
    if (mode == "hold") {
        for (int port : {22, 80, 8080, 65535})
            listenOn(port);
        ::sleep(unsigned(argc > 2 ? std::atoi(argv[2]) : 60));
        return 0;
    }
    QApplication app(argc, argv);
    platform::LinuxSocketService sockets;
    platform::LinuxNameService names;
    tools::FrmPortScanner window(sockets, names);
    window.show();
    for (int port : {22, 80, 8080, 65535})
        listenOn(port);

    if (mode == "bare") {
        QElapsedTimer clock;
        const double cpu0 = cpuSeconds();
        clock.start();
        int open = 0;
        for (int port = 1; port <= 65535; ++port) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(std::uint16_t(port));
            open += ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
            ::close(fd);
        }
        std::printf("%-40s %7.3f s  (cpu %.3f s, %d open)\n", "bare connect() loop, ports 1-65535",
                    clock.nsecsElapsed() / 1e9, cpuSeconds() - cpu0, open);
        return 0;
    }
    if (mode == "progress-cpu") {
        // Every probe waits for its time-out, so the sockets cost nothing meanwhile: the CPU with
        // the 100 ms progress display running, less the CPU with it stopped, is the display's.
        const int seconds = argc > 2 ? std::atoi(argv[2]) : 5;
        window.setConnectTimeout(600000);
        start(window, 20000, 20999, 99);
        auto share = [seconds] {
            QEventLoop loop;
            QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
            const double before = cpuSeconds();
            QElapsedTimer clock;
            clock.start();
            loop.exec();
            return (cpuSeconds() - before) / (clock.nsecsElapsed() / 1e9) * 100;
        };
        const double shown = share();
        window.timTimer.stop();
        const double hidden = share();
        std::printf("%-40s %6.3f %% of one core (%.3f %% with it, %.3f %% without, %d s each)\n",
                    "progress display during a scan", shown - hidden, shown, hidden, seconds);
        window.cmdStop->click();
        return 0;
    }
    int lower = 1, upper = 65535, count = 25;
    if (mode == "full" || mode == "full6") {
        count = argc > 2 ? std::atoi(argv[2]) : 25;
        if (mode == "full6")
            g_target = QStringLiteral("::1");
    } else {
        lower = std::atoi(argv[2]);
        upper = std::atoi(argv[3]);
        count = std::atoi(argv[4]);
    }
    StallMeter meter;
    QElapsedTimer clock;
    meter.start();
    const double cpu0 = cpuSeconds();
    clock.start();
    start(window, lower, upper, count);
    const bool ended = runUntil([&] { return !window.scanning(); }, 600000);
    const double seconds = clock.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds() - cpu0;
    const qint64 stallUs = meter.stopUs();
    char what[64];
    std::snprintf(what, sizeof what, "ours, %s ports %d-%d, %d sockets", qPrintable(g_target), lower, upper, count);
    std::printf("%-40s %7.3f s  (cpu %.3f s, %d open%s)  longest event-loop stall %.1f ms\n", what, seconds, cpu,
                window.lstOpenPorts->count(), ended ? "" : ", DID NOT END", stallUs / 1e3);
    return 0;
}
