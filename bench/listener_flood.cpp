// The port listener window under a flood, on the loopback of the namespace it runs in (see
// listener_flood.bench.sh). Modes:
//   listener_flood tcp PORT N      the window listens on PORT; another process makes N connects;
//                                  prints connects logged per second, the longest event-loop stall
//                                  and the peak memory
//   listener_flood udp PORT BYTES [SIZE]  the same with BYTES of SIZE-byte datagrams (1400)
//   listener_flood connect PORT N [S]  the flooding process: N connects (or as many as S seconds
//                                  allow), each closed at once; prints its own rate (used against
//                                  the window and against ncat)
//   listener_flood send PORT BYTES [SIZE]  the flooding process for datagrams
// Asserts nothing.
#include "bench/RunUntil.h"
#include "bench/StallMeter.h"
#include "monitor/tools/FrmPortListen.h"
#include "platform/linux/sockets/LinuxSocketService.h"
#include "platform/linux/names/LinuxNameService.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

sockaddr_in loopback(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(std::uint16_t(port));
    return a;
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

int connectFlood(int port, int count, double limitSeconds)
{
    const sockaddr_in to = loopback(port);
    int made = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        if (limitSeconds > 0 && seconds(start) > limitSeconds) {
            std::printf("  client: stopped at the %.0f s limit\n", limitSeconds);
            count = i;
            break;
        }
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) == 0)
            ++made;
        ::close(fd);
    }
    const double s = seconds(start);
    std::printf("  client: %d of %d connects in %.2f s = %.0f connects/s\n", made, count, s, made / s);
    return 0;
}

int datagramFlood(int port, long long bytes, int size)
{
    const sockaddr_in to = loopback(port);
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int buffer = 4 * 1024 * 1024;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    QByteArray payload(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        payload[i] = char(i * 7); // binary, control characters included
    long long sent = 0;
    int datagrams = 0;
    const auto start = std::chrono::steady_clock::now();
    while (sent < bytes) {
        if (::sendto(fd, payload.constData(), payload.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to)
            > 0) {
            sent += payload.size();
            ++datagrams;
        }
    }
    std::printf("  client: %d datagrams (%.1f MB) in %.2f s\n", datagrams, sent / 1e6, seconds(start));
    ::close(fd);
    return 0;
}

long peakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

int window(bool udp, int port, long long amount, int size, const char *self)
{
    platform::LinuxSocketService sockets;
    platform::LinuxNameService names;
    tools::FrmPortListen w(sockets, names);
    w.show();
    (udp ? w.optUDP : w.optTCP)->setChecked(true);
    w.port3->setText(QString::number(port));
    w.cmdConnect->click();
    if (!w.cmdDisconnect->isEnabled()) {
        std::fprintf(stderr, "could not listen: %s\n", qPrintable(w.txtStatus->toPlainText()));
        return 1;
    }
    // Opening and first painting the window are not part of the flood.
    runFor(300);
    const long before = peakKb();

    // Entries logged: one block each (the log starts with an empty line).
    auto logged = [&] { return w.txtStatus->document()->blockCount() - 1; };
    QElapsedTimer clock;
    qint64 firstNs = -1, lastNs = 0;
    int lastCount = 0;
    QTimer watch;
    watch.setTimerType(Qt::PreciseTimer);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const int n = logged();
        if (n > lastCount) {
            if (firstNs < 0)
                firstNs = clock.nsecsElapsed();
            lastNs = clock.nsecsElapsed();
            lastCount = n;
        }
    });
    StallMeter meter;
    QProcess flooder;
    flooder.setProcessChannelMode(QProcess::ForwardedChannels);
    QEventLoop loop;
    // Once the flooder is done, the requests still queued reach the log: ends after 1 s without one.
    bool flooderDone = false;
    QObject::connect(&flooder, &QProcess::finished, &loop, [&] { flooderDone = true; });
    QTimer settle;
    QObject::connect(&settle, &QTimer::timeout, &loop, [&] {
        if (flooderDone && clock.nsecsElapsed() - lastNs > 1'000'000'000)
            loop.quit();
    });
    settle.start(100);
    clock.start();
    meter.start();
    watch.start(1);
    QStringList arguments{udp ? QStringLiteral("send") : QStringLiteral("connect"), QString::number(port),
                          QString::number(amount)};
    if (udp)
        arguments << QString::number(size);
    flooder.start(QString::fromLocal8Bit(self), arguments);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    const qint64 stallUs = meter.stopUs();
    watch.stop();
    const double span = (lastNs - std::max<qint64>(firstNs, 0)) / 1e9;
    std::printf("  window: %d %s logged in %.2f s = %.0f/s; longest event-loop stall %.1f ms (target < 50 ms); "
                "peak memory %.1f MB (%.1f MB before the flood)\n",
                lastCount, udp ? "datagrams" : "connects", span, span > 0 ? lastCount / span : 0.0, stallUs / 1e3,
                peakKb() / 1024.0, before / 1024.0);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s tcp|udp|connect|send PORT AMOUNT [SECONDS]\n", argv[0]);
        return 2;
    }
    const int port = std::atoi(argv[2]);
    const long long amount = std::atoll(argv[3]);
    if (!std::strcmp(argv[1], "connect"))
        return connectFlood(port, int(amount), argc == 5 ? std::atof(argv[4]) : 0);
    const int size = argc == 5 ? std::max(1, std::min(65507, std::atoi(argv[4]))) : 1400;
    if (!std::strcmp(argv[1], "send"))
        return datagramFlood(port, amount, size);
    QApplication app(argc, argv);
    return window(!std::strcmp(argv[1], "udp"), port, amount, size, argv[0]);
}
