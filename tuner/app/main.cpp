#include "core/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "platform/StandardOptions.h"
#include "platform/linux/netlink/NetlinkInterfaceTable.h"
#include "platform/linux/store/SqliteRegistryStore.h"
#include "platform/linux/SteadyClock.h"
#include "tuner/SystemRestore.h"
#include "tuner/TunerIdentity.h"
#include "tuner/a.h"
#include "tuner/app/SingleCopy.h"
#include "tuner/modFileExist.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

constexpr const char *kUsage =
    "Usage: qelvor [--restore | --help | --version]\n"
    "Swiftane, the TCP/IP tuner: with no option it opens its window.\n"
    "  --restore  puts back this computer's network settings from before the tuner changed them\n"
    "             (through the qelvor-apply helper; polkit asks for an administrator's password)\n"
    "  --help     shows this text\n"
    "  --version  shows the version\n";

QString userConfigFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/qelvor");
}

tuner::HelperLaunch helperLaunch()
{
    // Run as root, the tuner starts its helper directly: pkexec is for normal users.
    return tuner::HelperLaunch::forHelper(platform::companionPath(QStringLiteral("qelvor-apply")), ::geteuid() == 0);
}

bool inEnglish()
{
    const auto marker = [](const QString &folder) { return tuner::FileExist(QDir(folder).filePath(QStringLiteral("english.dll"))); };
    return marker(platform::programFolder()) || marker(userConfigFolder());
}

// qelvor --restore: no window; says what it did on the terminal. 0 when everything kept was put
// back (or nothing was kept), 1 otherwise.
int restore(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QString::fromUtf8(tuner::kIdentity.name));
    const bool english = inEnglish();
    platform::SqliteRegistryStore store;
    if (!store.status()) {
        std::fprintf(stderr, "qelvor: %s\n", qPrintable(store.status().error().message));
        return 1;
    }
    tuner::clsRegistry registry(store);
    QStringList links;
    platform::NetlinkInterfaceTable interfaces;
    if (const auto rows = interfaces.read())
        for (const platform::InterfaceRow &row : *rows)
            if (row.type != platform::IfTypeLoopback)
                links << row.name;

    tuner::SystemRestore restore(registry, helperLaunch());
    int code = 1;
    QObject::connect(&restore, &tuner::SystemRestore::finished, &app, [&](const tuner::ApplyOutcome &outcome) {
        const QString text = tuner::SystemRestore::describe(outcome, english);
        code = tuner::SystemRestore::complete(outcome) ? 0 : 1;
        std::fprintf(code == 0 ? stdout : stderr, "%s\n", qPrintable(text));
        app.quit();
    });
    if (!restore.start(links)) {
        std::printf("%s\n", english ? "Nothing to put back: the tuner has not changed this computer's settings."
                                    : "Nada que restaurar: el optimizador no ha cambiado los valores de este equipo.");
        return 0;
    }
    app.exec();
    return code;
}

} // namespace

int main(int argc, char **argv)
{
    if (const int answered = platform::answerStandardOption(argc, argv, "qelvor", kUsage); answered >= 0)
        return answered;
    if (argc > 1) {
        if (std::strcmp(argv[1], "--restore") == 0 && argc == 2)
            return restore(argc, argv);
        std::fputs(kUsage, stderr);
        return 2;
    }

    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "qelvor: no display; start it from a desktop session, or under a virtual one: "
                             "xvfb-run -a qelvor\n");
        return 1;
    }

    QApplication app(argc, argv);
    core::identifyProgram(tuner::kIdentity);

    SingleCopy copy(SingleCopy::folder());
    if (!copy.claim())
        return 0; // another copy runs and comes to the front: end at once, without a message

    platform::NetlinkInterfaceTable interfaces;
    platform::SqliteRegistryStore registry;
    platform::SteadyClock clock;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                          QStringLiteral("/qelvor");
    const TunerServices services{registry,   interfaces,  clock, platform::programFolder(), cache, helperLaunch(),
                                 QStringLiteral("/proc/sys"), userConfigFolder()};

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
