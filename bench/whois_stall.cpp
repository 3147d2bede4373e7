// The domain lookup window against a stand-in whois server on the loopback of the namespace it
// runs in (see whois_stall.bench.sh): the server sends 10 MB (the window keeps the first MB) with
// or without line breaks; prints how long the answer took to show and the event loop's longest
// stall meanwhile, and how many stalls passed 50 ms. Asserts nothing.
#include "bench/RunUntil.h"
#include "bench/StallMeter.h"
#include "monitor/tools/frminternetdomain.h"
#include "platform/linux/names/LinuxNameService.h"
#include "platform/linux/sockets/LinuxSocketService.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

// Takes one connection, reads the query line, sends `bytes` of `line`-long lines (0: no breaks).
void serve(int listener, long long bytes, int line, std::atomic<bool> &stop)
{
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    char c;
    while (::recv(fd, &c, 1, 0) == 1 && c != '\n') {
    }
    QByteArray block;
    while (block.size() < 64 * 1024)
        block += line > 0 ? QByteArray(line, 'x') + "\r\n" : QByteArray(80, 'x');
    long long sent = 0;
    ssize_t n;
    while (!stop && sent < bytes && (n = ::send(fd, block.constData(), block.size(), MSG_NOSIGNAL)) > 0)
        sent += n;
    ::close(fd);
}

void run(int line)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (::bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(listener, 1) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr *>(&a), &length) != 0) {
        std::perror("stand-in server");
        return;
    }
    std::atomic<bool> stop{false};
    std::thread server(serve, listener, 10LL * 1024 * 1024, line, std::ref(stop));

    platform::LinuxSocketService sockets;
    platform::LinuxNameService names;
    tools::WhoisServers servers;
    servers.general = {QStringLiteral("127.0.0.1"), ntohs(a.sin_port)};
    tools::frminternetdomain window(sockets, names, servers);
    window.show();
    window.txtSearch->setText(QStringLiteral("example.com"));
    // Opening and first painting the window are not part of the query.
    runFor(300);

    // Stalls over 50 ms, counted between the ticks of a 1 ms timer.
    QElapsedTimer gaps;
    qint64 last = 0;
    int over50 = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = gaps.nsecsElapsed() / 1000000;
        over50 += now - last > 50;
        last = now;
    });
    StallMeter meter;
    QElapsedTimer clock;
    clock.start();
    gaps.start();
    tick.start(1);
    meter.start();
    window.Command4->click();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!window.querying())
            loop.quit();
    });
    poll.start(10);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    const qint64 stallUs = meter.stopUs();
    tick.stop();
    stop = true;
    ::shutdown(listener, SHUT_RDWR);
    server.join();
    ::close(listener);
    std::printf("  %-28s answer shown in %.2f s (%d lines); longest event-loop stall %.1f ms (target < 50 ms); "
                "%d stalls over 50 ms\n",
                line > 0 ? "10 MB of 80-character lines:" : "10 MB without a line break:", clock.elapsed() / 1e3,
                window.txtResponse->document()->blockCount(), stallUs / 1e3, over50);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    std::printf("domain lookup window, stand-in server on the loopback:\n");
    run(0);
    run(78);
    return 0;
}
