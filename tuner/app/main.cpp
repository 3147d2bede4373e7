#include "core/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "platform/linux/netlink/NetlinkInterfaceTable.h"
#include "platform/linux/store/SqliteRegistryStore.h"
#include "platform/linux/SteadyClock.h"
#include "tuner/a.h"

#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

// One copy per user: the lock lives in the user's runtime folder (or the temporary folder, named
// by user). A lock left by a copy that died is taken over.
QString lockPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("qelvor-%1.lock").arg(getuid()));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "qelvor: no display; start it from a desktop session, or under a virtual one: "
                             "xvfb-run -a qelvor\n");
        return 1;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qelvor"));
    QApplication::setApplicationDisplayName(QStringLiteral("Swiftane"));
    core::setProgramTitle(QStringLiteral("Swiftane"));

    QLockFile lock(lockPath());
    lock.setStaleLockTime(0); // never stale by age; a dead owner still frees it
    if (!lock.tryLock(0))
        return 0; // another copy runs: end at once, without a message

    platform::NetlinkInterfaceTable interfaces;
    platform::SqliteRegistryStore registry;
    platform::SteadyClock clock;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                          QStringLiteral("/qelvor");
    const TunerServices services{registry, interfaces, clock, platform::programFolder(), cache};

    tuner::a window(services);
    window.show();
    if (!registry.status())
        QTimer::singleShot(0, &window, [&window, &registry] {
            const QString text = window.english()
                                     ? QStringLiteral("The settings store cannot be opened, so nothing can be saved:\n%1")
                                     : QStringLiteral("No se puede abrir el almacén de ajustes; no se guardará nada:\n%1");
            core::showMessage(&window, text.arg(registry.status().error().message), QMessageBox::Warning);
        });
    return app.exec();
}
