#pragma once

#include "platform/InterfaceTable.h"
#include "platform/MonotonicClock.h"
#include "platform/RegistryStore.h"

#include <QString>

// What the tuner window works with. The program's main owns the services; they outlive the window.
struct TunerServices {
    platform::RegistryStore &registry;
    platform::InterfaceTable &interfaces;
    platform::MonotonicClock &clock;
    QString programFolder; // where timer.tmr, interfaz and the english.dll marker live
    QString cacheFolder;   // where transient files go when the program folder is not the user's own and writable
};
