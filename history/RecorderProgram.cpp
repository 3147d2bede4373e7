#include "history/RecorderProgram.h"

#include "history/CommandLine.h"
#include "history/Recorder.h"
#include "history/TrafficHistory.h"
#include "platform/linux/netlink/NetlinkInterfaceTable.h"

#include <QFileInfo>

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace history {

namespace {

void say(const QString &program, const QString &text)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(program), qPrintable(text));
}

// What to do about a database the recorder may not write.
QString accessHint(const QString &path)
{
    if (path == QLatin1String(kSystemDatabase))
        return QStringLiteral("recording into %1 needs root; let the service record "
                              "(sudo systemctl enable --now statorra-recorder.service), run this as root, "
                              "or set STATORRA_DB to a file you may write").arg(path);
    return QStringLiteral("choose a file you may write with STATORRA_DB");
}

std::int64_t monotonicMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

} // namespace

QString recorderUsage(const QString &program)
{
    return QStringLiteral("Usage: %1 [--interval SECONDS]\n"
                          "Records the traffic of every network interface every 30 seconds (or SECONDS)\n"
                          "into $STATORRA_DB, by default %2, until stopped.\n"
                          "Only one recorder may write a database at a time.\n")
        .arg(program, QLatin1String(kSystemDatabase));
}

int runRecorder(const QString &program, const QStringList &arguments, const QString &usage)
{
    const platform::Result<int> chosen = recorderInterval(arguments);
    if (!chosen) {
        say(program, chosen.error().message);
        std::fputs(qPrintable(usage.isEmpty() ? recorderUsage(program) : usage), stderr);
        return 2;
    }
    const int interval = *chosen;

    // Signals are taken synchronously between samples: a stop never cuts a transaction short.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGHUP);
    sigprocmask(SIG_BLOCK, &stops, nullptr);

    const QString path = databasePath();
    auto store = TrafficStore::open(path);
    if (!store) {
        say(program, store.error().message);
        const QFileInfo file(path);
        const QFileInfo folder(file.absolutePath());
        if ((folder.exists() && !folder.isWritable()) || (file.exists() && !file.isWritable())
            || store.error().code == EACCES)
            say(program, accessHint(path));
        return 1;
    }
    platform::NetlinkInterfaceTable table;
    Recorder recorder(table, **store);
    if (platform::Status started = recorder.start(); !started) {
        say(program, started.error().message);
        return 1;
    }
    say(program, QStringLiteral("recording every %1 s into %2").arg(interval).arg(path));

    QString lastProblem;
    std::int64_t due = monotonicMs();
    for (;;) {
        const platform::Status done = recorder.sample();
        // A failing sample is told once, not every half minute; the next may succeed.
        const QString problem = done ? QString() : done.error().message;
        if (!problem.isEmpty() && problem != lastProblem)
            say(program, QStringLiteral("sample failed: %1").arg(problem));
        lastProblem = problem;

        due += std::int64_t(interval) * 1000;
        const std::int64_t now = monotonicMs();
        if (due < now) // fell behind (the machine was suspended): start afresh from now
            due = now + std::int64_t(interval) * 1000;
        for (;;) {
            const std::int64_t wait = due - monotonicMs();
            if (wait <= 0)
                break;
            const timespec timeout{time_t(wait / 1000), long(wait % 1000) * 1000000L};
            const int signal = sigtimedwait(&stops, nullptr, &timeout);
            if (signal > 0) {
                say(program, QStringLiteral("stopped"));
                return 0;
            }
        }
    }
}

} // namespace history
