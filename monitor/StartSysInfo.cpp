#include "monitor/StartSysInfo.h"

#include "monitor/GetKeyValue.h"

#include <QDir>
#include <QFileInfo>

QStringList systemInfoPrograms()
{
    return {QStringLiteral("hardinfo2"), QStringLiteral("hardinfo"), QStringLiteral("kinfocenter"),
            QStringLiteral("gnome-system-monitor")};
}

bool StartSysInfo(platform::RegistryStore &registry, platform::ProgramLauncher &launcher)
{
    using platform::RegistryRoot;
    if (const auto tool = GetKeyValue(registry, RegistryRoot::LocalMachine,
                                      QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"),
                                      QStringLiteral("PATH")))
        return !tool->isEmpty() && launcher.start(*tool).ok();

    if (const auto folder = GetKeyValue(registry, RegistryRoot::LocalMachine,
                                        QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"),
                                        QStringLiteral("MSINFO"))) {
        const QString tool = QDir::cleanPath(*folder + QStringLiteral("/MSINFO32.EXE"));
        return !folder->isEmpty() && QFileInfo(tool).isFile() && launcher.start(tool).ok();
    }

    for (const QString &name : systemInfoPrograms()) {
        const QString path = launcher.findProgram(name);
        if (!path.isEmpty() && launcher.start(path).ok())
            return true;
    }
    return false;
}
