#pragma once

// A network namespace a test builds for itself and removes afterwards (root only).

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

namespace testsupport {

class TestNamespace {
public:
    TestNamespace()
        : m_name(QStringLiteral("nltest-%1-%2").arg(::getpid()).arg(s_counter.fetch_add(1)))
    {
        m_ok = run({QStringLiteral("netns"), QStringLiteral("add"), m_name})
               && ip({QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")});
    }
    ~TestNamespace() { run({QStringLiteral("netns"), QStringLiteral("del"), m_name}); }
    TestNamespace(const TestNamespace &) = delete;
    TestNamespace &operator=(const TestNamespace &) = delete;

    bool ok() const { return m_ok; }
    const QString &name() const { return m_name; }

    // `ip -n NAME args...`; true when it succeeded.
    bool ip(const QStringList &args) const { return run(QStringList{QStringLiteral("-n"), m_name} + args); }

    // The standard output of `ip -n NAME args...`.
    QByteArray ipOutput(const QStringList &args) const
    {
        QProcess p;
        p.start(QStringLiteral("ip"), QStringList{QStringLiteral("-n"), m_name} + args);
        p.waitForFinished();
        return p.readAllStandardOutput();
    }

    // Runs fn on a thread that has joined the namespace: sockets it opens belong there.
    bool inside(const std::function<void()> &fn) const
    {
        bool joined = false;
        std::thread t([&] {
            const int fd = ::open(("/run/netns/" + m_name.toUtf8()).constData(), O_RDONLY | O_CLOEXEC);
            joined = fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
            if (fd >= 0)
                ::close(fd);
            if (joined)
                fn();
        });
        t.join();
        return joined;
    }

private:
    static bool run(const QStringList &args)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral("ip"), args);
        return p.waitForFinished() && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    inline static std::atomic<int> s_counter{0};
    QString m_name;
    bool m_ok = false;
};

} // namespace testsupport
