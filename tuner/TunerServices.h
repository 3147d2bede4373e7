#pragma once

#include "platform/InterfaceTable.h"
#include "platform/MonotonicClock.h"
#include "platform/RegistryStore.h"
#include "tuner/SystemApply.h"

#include <QString>

// What the tuner window works with. The program's main owns the services; they outlive the window.
struct TunerServices {
    platform::RegistryStore &registry;
    platform::InterfaceTable &interfaces;
    platform::MonotonicClock &clock;
    QString programFolder; // where timer.tmr, interfaz and the english.dll marker live
    QString cacheFolder;   // where the run's transient copies go when the program folder is read-only
    // How the settings helper is started; with no program, the values go to the store alone.
    tuner::HelperLaunch helper = {};
    QString procSys = QStringLiteral("/proc/sys"); // where the system's current values are read
    QString configFolder = {};                     // the user's qelvor folder, a second home of the english.dll marker
};
