// A synthetic year of traffic for N interfaces written through the recorder's store, then the
// Statorra window opened on it: prints the write time, the database size, the time from
// creating the window to its charts drawn, and the same from the start of a fresh process (the
// program's own start: loading, Qt, the display, the database, the window).
//   history_year DATABASE INTERFACES
//   history_year --open DATABASE     one window drawn in this process; says "drawn" and ends
#include "history/TrafficStore.h"
#include "history/window/StatorraWindow.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPixmap>
#include <QProcess>

#include <cstdio>
#include <cstring>

using namespace history;

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--open") == 0) {
        QApplication app(argc, argv);
        StatorraWindow window(QString::fromLocal8Bit(argv[2]));
        window.show();
        window.grab();
        std::puts("drawn");
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: history_year DATABASE INTERFACES\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int count = std::atoi(argv[2]);
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("eth%1").arg(i);

    const std::int64_t end = QDateTime::currentSecsSinceEpoch();
    const std::int64_t begin = end - 365 * 86400;
    QElapsedTimer writing;
    writing.start();
    // An existing database is taken as it is: the window's time alone.
    if (!QFileInfo::exists(path)) {
        auto store = TrafficStore::open(path, TrafficStore::Durability::Relaxed);
        if (!store) {
            std::fprintf(stderr, "%s\n", qPrintable(store.error().message));
            return 1;
        }
        // Hourly samples, 5-minute ones in the last two days (what 30 s samples leave behind
        // once rolled up and pruned).
        std::int64_t t = begin;
        std::uint64_t n = 0;
        while (t < end) {
            const std::int64_t step = t < end - kFiveMinuteKeep ? 3600 : 300;
            std::vector<InterfaceUpdate> updates;
            for (const QString &name : names) {
                const std::uint64_t rx = 40000000 + (n * 7919 % 1000) * 1000, tx = rx / 9;
                InterfaceUpdate u{name, CounterState{1, rx, tx, SampleTime{t + step, 1, "b"}}, {}};
                u.slices = sliceIncrement(Increment{t, t + step, rx, tx}, t + step);
                updates.push_back(std::move(u));
                ++n;
            }
            if (!(*store)->commit(updates, t + step)) {
                std::fprintf(stderr, "commit failed\n");
                return 1;
            }
            t += step;
        }
        (*store)->prune(end);
    }
    std::printf("synthetic year, %d interfaces: written in %.1f s, database %.1f MB\n", count,
                double(writing.elapsed()) / 1000.0, double(QFileInfo(path).size()) / 1e6);
    std::fflush(stdout);

    qputenv("STATORRA_DB", path.toLocal8Bit());
    QApplication app(argc, argv);
    for (int run = 1; run <= 3; ++run) {
        QElapsedTimer opening;
        opening.start();
        StatorraWindow window(path);
        window.show();
        const QPixmap drawn = window.grab(); // paints every visible chart and table
        const double ms = double(opening.nsecsElapsed()) / 1e6;
        std::printf("window open to charts drawn (run %d): %.0f ms (%dx%d)\n", run, ms, drawn.width(), drawn.height());
    }
    for (int run = 1; run <= 3; ++run) {
        QElapsedTimer starting;
        starting.start();
        QProcess fresh;
        fresh.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--open"), path});
        while (fresh.waitForReadyRead(10000) && !fresh.readAll().contains("drawn")) {
        }
        const double ms = double(starting.nsecsElapsed()) / 1e6;
        fresh.waitForFinished();
        std::printf("program start to charts drawn (run %d): %.0f ms\n", run, ms);
    }
    return 0;
}
