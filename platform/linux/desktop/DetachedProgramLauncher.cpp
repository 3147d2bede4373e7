#include "platform/linux/desktop/DetachedProgramLauncher.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>

namespace platform {

Status DetachedProgramLauncher::start(const QString &program, const QStringList &arguments)
{
    // Checked first so the caller gets a reason; startDetached alone only says yes or no.
    const QFileInfo file(program);
    if (program.contains(QLatin1Char('/')) && !file.exists())
        return Error{ENOENT, QStringLiteral("%1 does not exist").arg(program)};
    if (file.exists() && (!file.isFile() || !file.isExecutable()))
        return Error{EACCES, QStringLiteral("%1 is not a program that can be run").arg(program)};
    if (!QProcess::startDetached(program, arguments))
        return Error{ENOEXEC, QStringLiteral("%1 could not be started").arg(program)};
    return ok();
}

QString DetachedProgramLauncher::findProgram(const QString &name) const
{
    return QStandardPaths::findExecutable(name);
}

} // namespace platform
