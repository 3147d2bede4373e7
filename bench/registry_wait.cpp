// The third program in a registry shared with two busy writers: opens the store afresh and
// writes one value, again and again until STOP_FILE exists, and reports the opens that failed,
// the writes that failed and the wait of each write (create key + set value). Run by
// registry_wait.bench.sh beside two registry_writer processes. Prints figures; asserts nothing.
#include "platform/linux/store/SqliteRegistryStore.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace platform;

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: registry_wait FILE STOP_FILE\n");
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    const QString stop = QString::fromLocal8Bit(argv[2]);
    std::vector<double> waitsMs;
    int openFailures = 0;
    int writeFailures = 0;
    QElapsedTimer clock;
    for (int i = 0; !QFile::exists(stop); ++i) {
        SqliteRegistryStore store(file);
        if (!store.status()) {
            ++openFailures;
            std::fprintf(stderr, "open failed: %s\n", qPrintable(store.status().error().message));
            continue;
        }
        clock.start();
        RegistryKey key = 0;
        RegistryCode code = store.createKey(RegistryRoot::LocalMachine, QStringLiteral("Software\\Race\\Third"), key);
        if (code == RegSuccess) {
            const QByteArray value = QByteArray::number(i);
            code = store.setValue(key, QStringLiteral("value"), RegSz, value);
            store.closeKey(key);
        }
        waitsMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (code != RegSuccess) {
            ++writeFailures;
            std::fprintf(stderr, "write failed with %d after %.0f ms\n", int(code), waitsMs.back());
        }
        QThread::msleep(20);   // an occasional writer, not a third flood
    }
    std::sort(waitsMs.begin(), waitsMs.end());
    const auto at = [&](double q) { return waitsMs.empty() ? 0.0 : waitsMs[size_t(q * double(waitsMs.size() - 1))]; };
    std::printf("third process: %zu writes, %d open failures, %d write failures; wait per write: "
                "median %.1f ms, 99th percentile %.1f ms, worst %.1f ms\n",
                waitsMs.size(), openFailures, writeFailures, at(0.5), at(0.99), waitsMs.empty() ? 0.0 : waitsMs.back());
    return 0;
}
