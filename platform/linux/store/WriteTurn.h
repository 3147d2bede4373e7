#pragma once

#include <QString>

#include <chrono>

namespace platform {

// Turns at writing for the programs that share one store, kept with two lock bytes of a small
// file beside it (open-file-description locks, so two stores of one process take turns too).
// The store's own lock only lets a waiting program poll, and a program that writes without pause
// takes it back between two of its writes before the waiter looks again: a waiter could wait for
// as long as the other kept writing. Here a waiter marks itself on the waiting byte, and a
// program that has just had its turn lets every marked waiter go first. The wait for a turn is
// then about one write of each program ahead, whatever the others write.
class WriteTurn {
public:
    // Opens (creating) the lock file. When that fails, acquire() grants every turn at once and
    // the store's own lock alone keeps writes apart.
    explicit WriteTurn(const QString &lockFilePath);
    ~WriteTurn();
    WriteTurn(const WriteTurn &) = delete;
    WriteTurn &operator=(const WriteTurn &) = delete;

    bool usable() const { return m_fd >= 0; }

    // Waits for the turn; false when the limit passed first (nothing held then).
    bool acquire(std::chrono::milliseconds limit);
    void release();

private:
    bool lock(short type, long byte);
    void unlock(long byte);
    bool othersWaiting() const;

    int m_fd = -1;
    bool m_held = false;
    std::chrono::steady_clock::time_point m_lastRelease{};
};

} // namespace platform
