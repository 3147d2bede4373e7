#include "platform/linux/desktop/DesktopWebOpener.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char **environ;

namespace platform {

namespace {

QString opener() { return QStandardPaths::findExecutable(QStringLiteral("xdg-open")); }

// `finished` runs on the next turn of the event loop: never inside the caller's call.
void finishLater(QObject *context, WebOpener::Finished finished, Status status)
{
    QTimer::singleShot(0, context, [finished = std::move(finished), status = std::move(status)] { finished(status); });
}

} // namespace

bool DesktopWebOpener::available() const { return !opener().isEmpty(); }

QString DesktopWebOpener::exitText(int status)
{
    switch (status) {
    case 0:
        return {};
    case 1:
        return QStringLiteral("xdg-open refused the address");
    case 2:
        return QStringLiteral("xdg-open found nothing at the address");
    case 3:
        return QStringLiteral("no program to open web addresses was found (xdg-open needs a browser or a desktop "
                              "that names one)");
    case 4:
        return QStringLiteral("the program that should open it failed");
    default:
        return QStringLiteral("xdg-open ended with status %1").arg(status);
    }
}

void DesktopWebOpener::open(const QUrl &address, Finished finished)
{
    const QString program = opener();
    if (program.isEmpty())
        return finishLater(&m_watchers, std::move(finished), Error{ENOENT, QStringLiteral("xdg-open is not installed")});
    QByteArray path = QFile::encodeName(program);
    QByteArray target = address.toEncoded();
    char *argv[] = {path.data(), target.data(), nullptr};
    pid_t pid = 0;
    if (const int error = ::posix_spawn(&pid, path.constData(), nullptr, nullptr, argv, environ))
        return finishLater(&m_watchers, std::move(finished),
                           Error{error, QStringLiteral("xdg-open could not be started: ")
                                            + QString::fromLocal8Bit(std::strerror(error))});
    const int watch = int(::syscall(SYS_pidfd_open, pid, 0));
    if (watch < 0) // a kernel without process descriptors: the outcome cannot be seen
        return finishLater(&m_watchers, std::move(finished), ok());

    auto *notifier = new QSocketNotifier(watch, QSocketNotifier::Read, &m_watchers);
    const QDeadlineTimer handOver(kHandOverMs);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [notifier, watch, pid, handOver, finished = std::move(finished)] {
                         int status = 0;
                         if (::waitpid(pid, &status, WNOHANG) == 0)
                             return; // not yet
                         notifier->setEnabled(false);
                         notifier->deleteLater();
                         ::close(watch);
                         const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                         if (code == 0 || handOver.hasExpired())
                             finished(ok());
                         else
                             finished(Error{code, exitText(code)});
                     });
}

} // namespace platform
