#pragma once

#include "monitor/MonitorServices.h"
#include "tests/fakes/FakeEchoService.h"
#include "tests/fakes/FakeInterfaceTable.h"
#include "tests/fakes/FakeNameService.h"
#include "tests/fakes/FakeNetworkConfiguration.h"
#include "tests/fakes/FakeProgramLauncher.h"
#include "tests/fakes/FakeProtocolStatistics.h"
#include "tests/fakes/FakeSettingsStore.h"
#include "tests/fakes/FakeSocketService.h"
#include "tests/fakes/FakeTcpTable.h"
#include "tests/fakes/FakeWebOpener.h"
#include "tests/fakes/ManualClock.h"

namespace fakes {

// A fake of every service the monitor's windows take, for tests that build the main window with
// its links. The registry is the test's own (a real store in a temporary folder); a test that
// needs a real program launcher passes it instead of the fake.
struct MonitorFakes {
    MonitorServices services(platform::RegistryStore &registry, platform::ProgramLauncher *realLauncher = nullptr)
    {
        return MonitorServices{table, settings, clock, registry,  realLauncher ? *realLauncher : launcher, web,
                               echo,  names,    tcp,   protocols, configuration, sockets};
    }

    FakeInterfaceTable table;
    FakeSettingsStore settings;
    ManualClock clock;
    FakeProgramLauncher launcher;
    FakeWebOpener web;
    FakeEchoService echo;
    FakeNameService names;
    FakeTcpTable tcp;
    FakeProtocolStatistics protocols;
    FakeNetworkConfiguration configuration;
    FakeSocketService sockets;
};

} // namespace fakes
