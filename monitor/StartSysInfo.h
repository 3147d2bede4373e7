#pragma once

#include "platform/ProgramLauncher.h"
#include "platform/RegistryStore.h"

#include <QStringList>

// System-information programs a Linux desktop may have, tried in this order when the registry
// names no tool.
QStringList systemInfoPrograms();

// Starts the system-information tool: the program the registry names under
// "SOFTWARE\Microsoft\Shared Tools\MSINFO" (PATH), else MSINFO32.EXE in the folder named under
// "SOFTWARE\Microsoft\Shared Tools Location" (MSINFO) when that file exists. When neither value
// exists, the first program of systemInfoPrograms() found on PATH that starts. False when
// nothing was started.
bool StartSysInfo(platform::RegistryStore &registry, platform::ProgramLauncher &launcher);
