#pragma once

#include "platform/EchoService.h"
#include "platform/InterfaceTable.h"
#include "platform/MonotonicClock.h"
#include "platform/NameService.h"
#include "platform/ProgramLauncher.h"
#include "platform/RegistryStore.h"
#include "platform/SettingsStore.h"
#include "platform/StreamSocket.h"
#include "platform/WebOpener.h"

// Every platform service the monitor's windows use. The program's main owns the services;
// they outlive every window.
struct MonitorServices {
    platform::InterfaceTable &interfaces;
    platform::SettingsStore &settings;
    platform::MonotonicClock &clock;
    platform::RegistryStore &registry;
    platform::ProgramLauncher &launcher;
    platform::WebOpener &web;
    platform::EchoService &echo;
    platform::NameService &names;
    platform::StreamSocketService &sockets;
};
