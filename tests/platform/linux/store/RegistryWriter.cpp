// registry_writer FILE PREFIX COUNT GO_FILE
// Waits until GO_FILE exists (so several writers start together), then writes COUNT values
// PREFIX0 .. PREFIX<COUNT-1>, REG_DWORD holding their number, into one key every writer shares,
// each through its own create, set and close. Exits 0 when every write succeeded.
#include "platform/linux/store/SqliteRegistryStore.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <QtEndian>

#include <cstdio>

using namespace platform;

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: registry_writer FILE PREFIX COUNT GO_FILE\n");
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    const QString prefix = QString::fromLocal8Bit(argv[2]);
    const int count = QByteArray(argv[3]).toInt();
    const QString go = QString::fromLocal8Bit(argv[4]);

    SqliteRegistryStore store(file);
    if (!store.status()) {
        std::fprintf(stderr, "%s\n", qPrintable(store.status().error().message));
        return 1;
    }
    const QDeadlineTimer deadline(20000);
    while (!QFile::exists(go)) {
        if (deadline.hasExpired())
            return 3;
        QThread::msleep(1);
    }

    for (int i = 0; i < count; ++i) {
        RegistryKey key = 0;
        RegistryCode code = store.createKey(RegistryRoot::LocalMachine, QStringLiteral("Software\\Race\\Shared"), key);
        if (code == RegSuccess) {
            char bytes[4];
            qToLittleEndian<quint32>(quint32(i), bytes);
            code = store.setValue(key, prefix + QString::number(i), RegDword, QByteArrayView(bytes, 4));
            store.closeKey(key);
        }
        if (code != RegSuccess) {
            std::fprintf(stderr, "write %d failed with %d\n", i, int(code));
            return 1;
        }
    }
    return 0;
}
