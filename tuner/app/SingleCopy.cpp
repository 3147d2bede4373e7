#include "tuner/app/SingleCopy.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder of this user's that no one else may enter.
bool privateFolder(const QString &path)
{
    struct stat info {};
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode)
           && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

QString socketPath(const QString &folder) { return QDir(folder).filePath(QStringLiteral("qelvor-%1.socket").arg(::getuid())); }

} // namespace

SingleCopy::SingleCopy(QString folder, QObject *parent)
    : QObject(parent), m_folder(std::move(folder)),
      m_lock(QDir(m_folder).filePath(QStringLiteral("qelvor-%1.lock").arg(::getuid())))
{
    m_lock.setStaleLockTime(0); // never stale by age; a dead owner still frees it
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *peer = m_server.nextPendingConnection()) {
            peer->deleteLater();
            Q_EMIT anotherCopyStarted();
        }
    });
}

QString SingleCopy::folder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (privateFolder(runtime))
        return runtime;
    const QString cache =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/qelvor");
    QDir().mkpath(cache);
    ::chmod(QFile::encodeName(cache).constData(), 0700);
    return cache;
}

bool SingleCopy::claim()
{
    if (m_lock.tryLock(0)) {
        // A socket left by a copy that died is ours to replace: we hold the lock.
        QLocalServer::removeServer(socketPath(m_folder));
        m_server.listen(socketPath(m_folder));
        return true;
    }
    QLocalSocket running;
    running.connectToServer(socketPath(m_folder));
    running.waitForConnected(2000);
    return false;
}
