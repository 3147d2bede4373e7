#include "core/ProgramIdentity.h"
#include "monitor/MainNavigation.h"
#include "monitor/frmBandwidth1.h"
#include "platform/linux/desktop/DesktopWebOpener.h"
#include "platform/linux/desktop/DetachedProgramLauncher.h"
#include "platform/linux/icmp/LinuxEchoService.h"
#include "platform/linux/names/LinuxNameService.h"
#include "platform/linux/netlink/LinuxTcpTable.h"
#include "platform/linux/kernel/LinuxNetworkConfiguration.h"
#include "platform/linux/sockets/LinuxSocketService.h"
#include "platform/linux/netlink/NetlinkInterfaceTable.h"
#include "platform/linux/kernel/ProcProtocolStatistics.h"
#include "platform/linux/store/QtSettingsStore.h"
#include "platform/linux/store/SqliteRegistryStore.h"
#include "platform/linux/SteadyClock.h"
#include "platform/StandardOptions.h"

#include <QApplication>

#include <cstdio>

namespace {

constexpr const char *kUsage =
    "Usage: tellurate [--help | --version]\n"
    "Tellurate, the network monitor: opens its window with the traffic of the chosen interface,\n"
    "from which the chart, the protocol statistics, the TCP/IP configuration, the network tools,\n"
    "the traffic history and the Swiftane tuner are reached.\n"
    "  --help     shows this text\n"
    "  --version  shows the version\n";

} // namespace

int main(int argc, char **argv)
{
    if (const int answered = platform::answerStandardOption(argc, argv, "tellurate", kUsage); answered >= 0)
        return answered;
    // Without a display Qt would abort with a long message; say it in one line instead.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "tellurate: no display; start it from a desktop session, or under a virtual one: "
                             "xvfb-run -a tellurate\n");
        return 1;
    }

    QApplication app(argc, argv);
    // The name also names the settings file, ~/.config/Tellurate.ini.
    core::identifyProgram({"Tellurate", "Tellurate", "tellurate"});

    platform::NetlinkInterfaceTable interfaces;
    platform::QtSettingsStore settings;
    platform::SteadyClock clock;
    platform::SqliteRegistryStore registry;
    platform::DetachedProgramLauncher launcher;
    platform::DesktopWebOpener web;
    platform::LinuxEchoService echo;
    platform::LinuxNameService names;
    platform::LinuxTcpTable tcp;
    platform::ProcProtocolStatistics protocols;
    platform::LinuxNetworkConfiguration configuration;
    platform::LinuxSocketService sockets;
    const MonitorServices services{interfaces, settings, clock, registry,  launcher,     web,
                                   echo,       names,    tcp,   protocols, configuration, sockets};

    frmBandwidth1 window(interfaces, settings, clock);
    new MainNavigation(window, services); // owned by the window
    window.show();
    return app.exec();
}
