#include "tuner/PacingFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace tuner {

PacingFiles::PacingFiles(QString programFolder, QString cacheFolder, WritableTest writable)
    : m_programFolder(std::move(programFolder)), m_cacheFolder(std::move(cacheFolder)), m_writable(std::move(writable))
{
}

bool PacingFiles::defaultWritable(const QString &folder)
{
    // Only a folder of the user's own, and never for root: root owns every installed folder, and
    // files it leaves there keep the package manager from removing the folder. A shared folder is
    // no place for them either.
    const QFileInfo info(folder);
    return ::geteuid() != 0 && info.isDir() && info.isWritable() && info.ownerId() == ::geteuid();
}

QString PacingFiles::transientFolder() const
{
    return m_writable(m_programFolder) ? m_programFolder : m_cacheFolder;
}

QString PacingFiles::source() const { return QDir(m_programFolder).filePath(QStringLiteral("timer.tmr")); }
QString PacingFiles::backupPath() const { return QDir(transientFolder()).filePath(QStringLiteral("copia.bak")); }
QString PacingFiles::timerBakPath() const { return QDir(transientFolder()).filePath(QStringLiteral("timer.bak")); }

bool PacingFiles::copyAndDelete(const QString &target) const
{
    // A plain read and write: QFile::copy syncs its copy to disk, which costs more than a pacing
    // step may take for a file that is deleted at once.
    QFile from(source());
    if (!from.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = from.readAll();
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile to(target);
    if (!to.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = to.write(content) == content.size();
    to.close();
    return QFile::remove(target) && written;
}

bool PacingFiles::copyBackup() const { return copyAndDelete(backupPath()); }

void PacingFiles::copyTimerBak() const { copyAndDelete(timerBakPath()); }

} // namespace tuner
