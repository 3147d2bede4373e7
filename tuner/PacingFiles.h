#pragma once

#include <QString>

#include <functional>

namespace tuner {

// The file work of each pacing step: the shipped "timer.tmr" is copied to "copia.bak" and to
// "timer.bak" and each copy deleted again. The copies go to the program folder when it is the
// user's own and writable and the user is not root, else to the user's cache folder, so an
// installed tuner still runs and leaves nothing in its folder, also when run as root.
class PacingFiles {
public:
    using WritableTest = std::function<bool(const QString &folder)>;

    PacingFiles(QString programFolder, QString cacheFolder, WritableTest writable = defaultWritable);

    static bool defaultWritable(const QString &folder);

    QString source() const;     // timer.tmr in the program folder
    QString backupPath() const; // copia.bak in the folder the copies go to
    QString timerBakPath() const;

    // Copies timer.tmr to copia.bak and deletes the copy; false when either fails (timer.tmr
    // missing, for instance). A copy left behind by an earlier run is replaced, not a failure.
    bool copyBackup() const;
    // The same with timer.bak; its failures do not matter to the run.
    void copyTimerBak() const;

    // The program folder when it is the user's own and writable (never for root), else the cache
    // folder: where the tuner's transient files go (the run's copies, the interface lister's file).
    QString transientFolder() const;

private:
    bool copyAndDelete(const QString &target) const;

    QString m_programFolder;
    QString m_cacheFolder;
    WritableTest m_writable;
};

} // namespace tuner
