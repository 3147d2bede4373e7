// Starts the port listener window on the real socket layer with the port given and prints what
// its log shows. The tests run it as a normal user in a namespace of their own.
#include "monitor/tools/FrmPortListen.h"
#include "platform/linux/names/LinuxNameService.h"
#include "platform/linux/sockets/LinuxSocketService.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: listen_check PORT\n");
        return 2;
    }
    platform::LinuxSocketService sockets;
    platform::LinuxNameService names;
    tools::FrmPortListen window(sockets, names);
    window.port3->setText(QString::fromLocal8Bit(argv[1]));
    window.cmdConnect->click();
    window.flushLog();
    std::printf("listening %d\n%s\n", window.cmdDisconnect->isEnabled() ? 1 : 0,
                qPrintable(window.txtStatus->toPlainText()));
    return 0;
}
