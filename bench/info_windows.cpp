// The information windows on the real Linux services. Asserts nothing; prints figures.
//   info_windows stats SECONDS   CPU of the statistics window at its four refreshes a second
//   info_windows config RUNS     time from opening the configuration window to both frames filled
//   info_windows hold N          holds at least N TCP sockets on 127.0.0.1 (a listener, connections)
//   info_windows stall SECONDS   the statistics window's longest event-loop stall over SECONDS after
//                                its first second, then its CPU over SECONDS more (run it in a
//                                namespace with a huge routing table)
//   info_windows show SECONDS    shows both windows, for a look
#include "monitor/info/FrmMain.h"
#include "monitor/info/FrmStats.h"
#include "platform/linux/kernel/LinuxNetworkConfiguration.h"
#include "platform/linux/kernel/ProcProtocolStatistics.h"
#include "bench/StallMeter.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

double cpuSeconds()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void runFor(int ms)
{
    QTimer::singleShot(ms, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
}

int stats(int seconds)
{
    platform::ProcProtocolStatistics statistics;
    info::FrmStats window(statistics);
    window.show();
    runFor(1000); // start-up and first paints are not the refreshes' cost
    const double before = cpuSeconds();
    runFor(seconds * 1000);
    const double used = cpuSeconds() - before;
    std::printf("statistics window: %.2f %% of one core over %d s (%d refreshes of five tables)\n",
                used / seconds * 100, seconds, seconds * 4);
    return 0;
}

int stall(int seconds)
{
    platform::ProcProtocolStatistics statistics;
    StallMeter meter;
    meter.start();
    info::FrmStats window(statistics);
    window.show();
    runFor(1000);
    const qint64 openUs = meter.stopUs();
    meter.start();
    runFor(seconds * 1000);
    const qint64 longestUs = meter.stopUs();
    // The CPU without the meter: its own timer at 1 ms would cost more than the window.
    const double before = cpuSeconds();
    runFor(seconds * 1000);
    const double used = cpuSeconds() - before;
    std::printf("statistics window: longest stall %.1f ms over %d s (%.1f ms in its first second); "
                "%.2f %% of one core over the next %d s; %s routes counted\n",
                double(longestUs) / 1000, seconds, double(openUs) / 1000, used / seconds * 100, seconds,
                qPrintable(window.ListView2->topLevelItem(22)->text(1)));
    return 0;
}

int config(int runs)
{
    platform::LinuxNetworkConfiguration configuration;
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        info::FrmMain window(configuration);
        window.show();
        // Filled when both frames show their first values and have been painted.
        while (window.Text10->text().isEmpty() || window.Text12->text().isEmpty() || !window.isVisible())
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("configuration window: opened and filled in %.2f ms (median of %d), %.2f ms at most, %d adapters\n",
                ms[ms.size() / 2], runs, ms.back(), [&] {
                    info::FrmMain w(configuration);
                    return w.Combo1->count();
                }());
    return 0;
}

volatile std::sig_atomic_t stop = 0;

int hold(int n)
{
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof at;
    if (::bind(listener, reinterpret_cast<sockaddr *>(&at), sizeof at) != 0 || ::listen(listener, 4096) != 0) {
        std::perror("listen");
        return 1;
    }
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&at), &length);
    int open = 1;
    std::vector<int> fds;
    while (open < n) {
        const int client = ::socket(AF_INET, SOCK_STREAM, 0);
        if (client < 0 || ::connect(client, reinterpret_cast<sockaddr *>(&at), sizeof at) != 0) {
            std::perror("connect");
            return 1;
        }
        const int accepted = ::accept(listener, nullptr, nullptr);
        if (accepted < 0) {
            std::perror("accept");
            return 1;
        }
        fds.push_back(client);
        fds.push_back(accepted);
        open += 2;
    }
    std::printf("holding %d TCP sockets\n", open);
    std::fflush(stdout);
    std::signal(SIGTERM, [](int) { stop = 1; });
    while (!stop)
        ::pause();
    return 0;
}

int show(int seconds)
{
    platform::ProcProtocolStatistics statistics;
    platform::LinuxNetworkConfiguration configuration;
    info::FrmStats stats(statistics);
    info::FrmMain main(configuration);
    stats.move(10, 10);
    main.move(840, 10);
    stats.show();
    main.show();
    runFor(seconds * 1000);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: info_windows stats SECONDS | config RUNS | hold N | stall SECONDS | show SECONDS\n");
        return 2;
    }
    const int n = std::atoi(argv[2]);
    if (std::strcmp(argv[1], "hold") == 0)
        return hold(n);
    QApplication app(argc, argv);
    if (std::strcmp(argv[1], "stats") == 0)
        return stats(n);
    if (std::strcmp(argv[1], "config") == 0)
        return config(n);
    if (std::strcmp(argv[1], "stall") == 0)
        return stall(n);
    if (std::strcmp(argv[1], "show") == 0)
        return show(n);
    return 2;
}
