#include "core/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "platform/linux/netlink/NetlinkInterfaceTable.h"
#include "platform/linux/store/SqliteRegistryStore.h"
#include "platform/linux/SteadyClock.h"
#include "tuner/a.h"
#include "tuner/app/SingleCopy.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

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

    SingleCopy copy(SingleCopy::folder());
    if (!copy.claim())
        return 0; // another copy runs and comes to the front: end at once, without a message

    platform::NetlinkInterfaceTable interfaces;
    platform::SqliteRegistryStore registry;
    platform::SteadyClock clock;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                          QStringLiteral("/qelvor");
    const TunerServices services{registry, interfaces, clock, platform::programFolder(), cache};

    tuner::a window(services);
    window.show();
    QObject::connect(&copy, &SingleCopy::anotherCopyStarted, &window, [&window] {
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
        window.show();
        window.raise();
        window.activateWindow();
    });
    if (!registry.status())
        QTimer::singleShot(0, &window, [&window, &registry] {
            const QString text = window.english()
                                     ? QStringLiteral("The settings store cannot be opened, so nothing can be saved:\n%1")
                                     : QStringLiteral("No se puede abrir el almacén de ajustes; no se guardará nada:\n%1");
            core::showMessage(&window, text.arg(registry.status().error().message), QMessageBox::Warning);
        });
    return app.exec();
}
