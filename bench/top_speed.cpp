// The main window's top download speed under a steady, shaped TCP stream (see top_speed.bench.sh).
// Modes:
//   top_speed recv PORT                    takes one connection and reads until it ends
//   top_speed send ADDRESS PORT SECONDS    sends as fast as the path lets it
//   top_speed watch SECONDS SHAPED_KBPS    the monitor's main window on the real interface table
//                                          in this namespace; prints the highest top download speed
//                                          it showed against the shaped rate, and the largest step
//                                          of the download counter between two reads
// Asserts nothing.
#include "core/CIpHelper.h"
#include "monitor/frmBandwidth1.h"
#include "platform/SettingsStore.h"
#include "platform/linux/SteadyClock.h"
#include "platform/linux/netlink/NetlinkInterfaceTable.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

class NoSettings final : public platform::SettingsStore {
public:
    QString read(const QString &, const QString &, const QString &, const QString &fallback) const override
    {
        return fallback;
    }
    void write(const QString &, const QString &, const QString &, const QString &) override {}
};

int receive(int port)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(std::uint16_t(port));
    if (::bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(listener, 1) != 0)
        return 1;
    const int fd = ::accept(listener, nullptr, nullptr);
    static char buffer[65536];
    while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
    }
    return 0;
}

int send(const char *address, int port, double seconds)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(std::uint16_t(port));
    ::inet_pton(AF_INET, address, &a.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
        return 1;
    static char buffer[65536];
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end && ::send(fd, buffer, sizeof buffer, MSG_NOSIGNAL) > 0) {
    }
    return 0;
}

// The number in a speed label ("Top download speed: 1,234.56 Kb/S").
double shownKbps(const QLabel *label)
{
    QString text = label->text().section(QLatin1Char(':'), 1).trimmed();
    text = text.section(QLatin1Char(' '), 0, 0).remove(QLatin1Char(','));
    return text.toDouble();
}

int watch(double seconds, double shapedKbps)
{
    platform::NetlinkInterfaceTable table;
    NoSettings settings;
    platform::SteadyClock clock;
    frmBandwidth1 window(table, settings, clock);
    window.show();

    // The same table read on its own, to see the counter's steps between reads.
    platform::NetlinkInterfaceTable counters;
    CIpHelper reader(counters);
    reader.Interfaces();
    std::int64_t last = reader.BytesReceived();
    std::int64_t largestStep = 0;
    std::vector<double> tops;
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout, [&] {
        tops.push_back(shownKbps(window.lblDownloadSpeedTop));
        reader.Interfaces();
        const std::int64_t now = reader.BytesReceived();
        largestStep = std::max(largestStep, now - last);
        last = now;
    });
    QEventLoop loop;
    QTimer::singleShot(2000, &loop, [&] { // the first ticks set the baseline
        reader.Interfaces();
        last = reader.BytesReceived();
        sample.start(100);
    });
    QTimer::singleShot(int(2000 + seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    std::sort(tops.begin(), tops.end());
    if (tops.empty())
        return 1;
    const double highest = tops.back();
    std::printf("  shaped %.0f KB/s: highest top download speed shown %.2f Kb/S (%+.0f %%), median %.2f; "
                "largest counter step between two reads %lld bytes (%zu samples over %.0f s)\n",
                shapedKbps, highest, (highest / shapedKbps - 1) * 100, tops[tops.size() / 2],
                static_cast<long long>(largestStep), tops.size(), seconds);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && !std::strcmp(argv[1], "recv"))
        return receive(std::atoi(argv[2]));
    if (argc >= 5 && !std::strcmp(argv[1], "send"))
        return send(argv[2], std::atoi(argv[3]), std::atof(argv[4]));
    if (argc >= 4 && !std::strcmp(argv[1], "watch")) {
        QApplication app(argc, argv);
        return watch(std::atof(argv[2]), std::atof(argv[3]));
    }
    std::fprintf(stderr, "usage: %s recv PORT | send ADDRESS PORT SECONDS | watch SECONDS SHAPED_KBPS\n", argv[0]);
    return 2;
}
