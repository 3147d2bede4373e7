#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

// One copy of the tuner per user. Its lock and a local socket live in a folder of the user's own:
// the runtime folder when it is usable, else ~/.cache/qelvor made private to the user; never a
// shared folder such as /tmp, where another user could take the name first and keep the tuner
// from ever starting. A second copy asks the running one to come to the front, then ends.
class SingleCopy final : public QObject {
    Q_OBJECT
public:
    explicit SingleCopy(QString folder, QObject *parent = nullptr);

    // The folder for the lock: XDG_RUNTIME_DIR when it is a folder of this user's that only the
    // user may enter, else the user's cache folder (made so).
    static QString folder();

    // True when this is the only copy (and it now answers later ones); false when another runs,
    // which has then been asked to come to the front.
    bool claim();

Q_SIGNALS:
    void anotherCopyStarted();

private:
    QString m_folder;
    QLockFile m_lock;
    QLocalServer m_server;
};
