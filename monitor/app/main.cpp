#include "core/MessageBox.h"
#include "monitor/MainNavigation.h"
#include "monitor/frmBandwidth1.h"
#include "platform/linux/DesktopWebOpener.h"
#include "platform/linux/DetachedProgramLauncher.h"
#include "platform/linux/LinuxEchoService.h"
#include "platform/linux/LinuxNameService.h"
#include "platform/linux/LinuxSocketService.h"
#include "platform/linux/NetlinkInterfaceTable.h"
#include "platform/linux/QtSettingsStore.h"
#include "platform/linux/SqliteRegistryStore.h"
#include "platform/linux/SteadyClock.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>

#include <cstdio>

int main(int argc, char **argv)
{
    // Without a display Qt would abort with a long message; say it in one line instead.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "tellurate: no display; start it from a desktop session, or under a virtual one: "
                             "xvfb-run -a tellurate\n");
        return 1;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tellurate"));
    QApplication::setApplicationVersion(QStringLiteral("%1.%2.%3").arg(APP_VERSION_MAJOR).arg(APP_VERSION_MINOR).arg(APP_VERSION_PATCH));
    core::setProgramTitle(QStringLiteral("Tellurate"));

    platform::NetlinkInterfaceTable interfaces;
    platform::QtSettingsStore settings;
    platform::SteadyClock clock;
    platform::SqliteRegistryStore registry;
    platform::DetachedProgramLauncher launcher;
    platform::DesktopWebOpener web;
    platform::LinuxEchoService echo;
    platform::LinuxNameService names;
    platform::LinuxSocketService sockets;
    const MonitorServices services{interfaces, settings, clock, registry, launcher, web, echo, names, sockets};

    frmBandwidth1 window(interfaces, settings, clock);
    new MainNavigation(window, services); // owned by the window
    window.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.size(),
                                           app.primaryScreen()->availableGeometry()));
    window.show();
    return app.exec();
}
