// Pings an address twice the way the ping window does (the echo layer over the real echo and
// name services) and prints which way the echoes went and what the window's status box would
// show. The tests run it as a normal user, from a folder with or without the probe helper.
#include "monitor/tools/EchoLayer.h"
#include "platform/linux/icmp/LinuxEchoService.h"
#include "platform/linux/names/LinuxNameService.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: ping_check ADDRESS\n");
        return 2;
    }
    platform::LinuxEchoService echo;   // the helper it may use lies beside this program
    platform::LinuxNameService names;
    using Kind = platform::LinuxEchoService::SocketKind;
    const char *kinds[] = {"none", "datagram", "raw", "helper"};
    (void)echo.open();
    std::printf("kind %s\n", kinds[int(echo.openKind())]);

    QString status;
    tools::EchoLayer::Reporting report;
    report.busy = [&app](bool running) {
        if (!running)
            QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    };
    report.setStatus = [&status](const QString &text) { status = text; };
    report.appendStatus = [&status](const QString &text) { status += text; };
    tools::EchoLayer layer(tools::EchoLayer::Owner::Ping, echo, names, report);
    layer.startPing(QString::fromLocal8Bit(argv[1]), 2, 32);
    app.exec();
    std::printf("%s\n", qPrintable(status));
    return echo.openKind() == Kind::Automatic ? 1 : 0;
}
