#pragma once

#include "platform/StreamSocket.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <map>
#include <unordered_map>

class QSocketNotifier;

namespace platform {

class LinuxStreamSocket;

// Non-blocking sockets on the event loop of the service's thread: one epoll set holds every open
// socket and one notifier watches the set, so a hundred sockets cost one descriptor in the loop.
// One timer ends connects at their time-out. A socket belongs to the network namespace of the
// thread that opens it.
class LinuxSocketService final : public QObject, public StreamSocketService {
    Q_OBJECT
public:
    explicit LinuxSocketService(QObject *parent = nullptr);
    ~LinuxSocketService() override;

    std::unique_ptr<StreamSocket> create() override;

    // Sockets open now (tests: nothing leaks).
    std::size_t openSockets() const { return m_live.size(); }

private:
    friend class LinuxStreamSocket;
    using Deadlines = std::multimap<std::int64_t, std::uint64_t>;

    // A fresh identity for a socket's new descriptor (or failed attempt); events for an older one
    // are dropped.
    std::uint64_t enlist(LinuxStreamSocket *socket);
    void discharge(std::uint64_t id);
    bool watch(int fd, std::uint64_t id, std::uint32_t events, bool add);
    Deadlines::iterator addDeadline(std::int64_t dueUs, std::uint64_t id);
    void dropDeadline(Deadlines::iterator it) { m_deadlines.erase(it); }
    // A failure found inside a call: reported later from the event loop.
    void failLater(std::uint64_t id, Error error);

    void dispatch();
    void expire();
    void drainFailures();
    void armTimer();

    int m_epoll = -1;
    QSocketNotifier *m_notifier = nullptr;
    std::uint64_t m_nextId = 1;
    std::unordered_map<std::uint64_t, LinuxStreamSocket *> m_live;
    Deadlines m_deadlines;
    QTimer m_timer;
    std::int64_t m_timerDueUs = 0;
    std::deque<std::pair<std::uint64_t, Error>> m_failures;
    bool m_drainPosted = false;
};

} // namespace platform
