#pragma once

#include "platform/EchoService.h"
#include "platform/linux/icmp/IcmpCodec.h"
#include "platform/linux/SteadyClock.h"

#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace platform {

class ProbeHelperEchoService;

// ICMP echo over an unprivileged datagram ICMP socket (router errors come through IP_RECVERR's
// error queue), or a raw socket when the datagram kind is refused, or, when this user may open
// neither, through the probe helper beside the program (ProbeHelperEchoService). One socket per service, opened
// on first use and kept until the service is destroyed; it belongs to the network namespace of
// the thread that opens it. Everything else runs on the service's thread: a socket notifier reads
// answers, one timer ends requests at their time-out. An answer counts only for a request with
// its identifier and sequence that went to the address the answer names (a raw socket sees the
// ICMP traffic of the whole host). Round-trip times run from the send to the kernel's receive
// time of the answer, so a busy thread does not lengthen them. Requests still waiting when the service is
// destroyed are dropped without an answer.
class LinuxEchoService final : public QObject, public EchoService {
    Q_OBJECT
public:
    enum class SocketKind { Automatic, Datagram, Raw, Helper };

    // Automatic tries the datagram kind first, then raw, then the helper. helperProgram: the
    // helper's path; empty for "echoprobe" beside the running program (what the programs use).
    explicit LinuxEchoService(SocketKind kind = SocketKind::Automatic, QObject *parent = nullptr,
                              QString helperProgram = {});
    ~LinuxEchoService() override;

    Status send(const EchoRequest &request, QObject *context, Callback done) override;

    // Opens the socket now rather than on the first send. Idempotent.
    Status open();
    // Datagram, Raw or Helper once open; Automatic before.
    SocketKind openKind() const { return m_openKind; }

    // A raw ICMP socket (non-blocking, close-on-exec), or -errno.
    static int openRawSocket();
    // Takes over a raw ICMP socket opened by the caller (the helper opens its socket while it
    // holds the capability, and serves with it after dropping it). Fails when already open.
    Status adoptRaw(int fd);

    // The message for "no ICMP socket at all", from the errno of each attempt (0: not tried) and
    // what went wrong with the helper; it names the fixes.
    static Error openFailure(int datagramErrno, int rawErrno, const QString &helperProgram, const Error &helper);

private:
    struct Pending {
        std::uint32_t address = 0;     // where the request went; answers must name it
        std::int64_t sentUs = 0;       // steady clock
        std::int64_t sentRealNs = 0;   // real-time clock, to compare with the kernel's receive time
        std::int64_t deadlineUs = 0;
        QPointer<QObject> context;
        Callback done;
    };

    void attach(int fd, SocketKind kind);
    int sendPacket(const QByteArray &packet, std::uint32_t address);   // 0 or errno
    void clearPendingError();
    void readAll();
    bool readOne(bool errorQueue);
    void complete(const icmp::Answer &answer);
    void answerLater(QObject *context, Callback done, EchoReply reply);
    void expire();
    void armTimer();

    SocketKind m_wanted;
    QString m_helperProgram;
    std::unique_ptr<ProbeHelperEchoService> m_helper;
    SocketKind m_openKind = SocketKind::Automatic;
    int m_fd = -1;
    std::uint16_t m_identifier = 0;    // raw sockets only; the kernel picks it for datagram ones
    std::uint16_t m_nextSequence = 0;
    std::map<std::uint16_t, Pending> m_pending;
    std::vector<char> m_buffer;        // one whole IPv4 datagram
    QSocketNotifier *m_notifier = nullptr;
    QTimer m_deadline;
    SteadyClock m_clock;
};

} // namespace platform
