#include "core/ProgramIdentity.h"

#include "core/MessageBox.h"

#include <QApplication>
#include <QIcon>

namespace core {

void identifyProgram(const ProgramIdentity &identity)
{
    QApplication::setApplicationName(QString::fromUtf8(identity.name));
    QApplication::setApplicationVersion(
        QStringLiteral("%1.%2.%3").arg(APP_VERSION_MAJOR).arg(APP_VERSION_MINOR).arg(APP_VERSION_PATCH));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(identity.desktopFile));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("tellurate")));
    setProgramTitle(QString::fromUtf8(identity.title));
}

} // namespace core
