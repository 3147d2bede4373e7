#include "platform/linux/store/WriteTurn.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace platform {

namespace {

constexpr long TurnByte = 0;      // held for writing
constexpr long WaitingByte = 1;   // held (shared) by every program waiting for the turn
// How often a waiter looks again. Short: the turn changes hands within this.
constexpr auto PollInterval = std::chrono::microseconds(250);
// A program that released the turn less than this long ago counts as one that writes on and on.
constexpr auto JustWrote = std::chrono::milliseconds(50);

flock range(short type, long byte)
{
    flock f{};
    f.l_type = type;
    f.l_whence = SEEK_SET;
    f.l_start = byte;
    f.l_len = 1;
    return f;
}

} // namespace

WriteTurn::WriteTurn(const QString &lockFilePath)
{
    m_fd = ::open(QFile::encodeName(lockFilePath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
}

WriteTurn::~WriteTurn()
{
    if (m_fd >= 0)
        ::close(m_fd);   // drops whatever this description still holds
}

bool WriteTurn::lock(short type, long byte)
{
    flock f = range(type, byte);
    while (::fcntl(m_fd, F_OFD_SETLK, &f) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

void WriteTurn::unlock(long byte)
{
    flock f = range(F_UNLCK, byte);
    ::fcntl(m_fd, F_OFD_SETLK, &f);
}

bool WriteTurn::othersWaiting() const
{
    // Our own description's locks never conflict with a test from it: this sees others only.
    flock f = range(F_WRLCK, WaitingByte);
    return ::fcntl(m_fd, F_OFD_GETLK, &f) == 0 && f.l_type != F_UNLCK;
}

bool WriteTurn::acquire(std::chrono::milliseconds limit)
{
    if (m_fd < 0 || m_held) {
        m_held = m_fd >= 0;
        return true;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + limit;
    // Just had a turn: everyone already waiting goes first.
    if (Clock::now() - m_lastRelease < JustWrote) {
        while (othersWaiting() && Clock::now() < deadline)
            std::this_thread::sleep_for(PollInterval);
    }
    // Nobody ever takes the waiting byte for writing, so the shared mark is always granted.
    const bool marked = lock(F_RDLCK, WaitingByte);
    for (;;) {
        if (lock(F_WRLCK, TurnByte)) {
            m_held = true;
            break;
        }
        if (Clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(PollInterval);
    }
    if (marked)
        unlock(WaitingByte);
    return m_held;
}

void WriteTurn::release()
{
    if (!m_held)
        return;
    m_held = false;
    unlock(TurnByte);
    m_lastRelease = std::chrono::steady_clock::now();
}

} // namespace platform
