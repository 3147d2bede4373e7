#include "platform/linux/desktop/DesktopWebOpener.h"

#include <QDesktopServices>
#include <QStandardPaths>

namespace platform {

bool DesktopWebOpener::available() const
{
    return !QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty();
}

bool DesktopWebOpener::open(const QUrl &address)
{
    return QDesktopServices::openUrl(address);
}

} // namespace platform
