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
// neither, through the probe helper beside the program (ProbeHelperEchoService). IPv6 addresses
// go out as ICMPv6 over a socket of the same kind. One socket per family and service, both opened
// on first use and kept until the service is destroyed; they belong to the network namespace of
// the thread that opens them. Without IPv6 on the system, an IPv6 request is answered at once as
// unreachable. Everything else runs on the service's thread: a socket notifier reads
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

    // A raw ICMP (family AF_INET) or ICMPv6 (AF_INET6) socket, non-blocking, close-on-exec; or -errno.
    static int openRawSocket(int family = AF_INET);
    // Takes over a raw ICMP socket opened by the caller, and optionally its raw ICMPv6 one (-1:
    // none). The helper opens its sockets while it holds the capability, and serves with them
    // after dropping it. Fails when already open.
    Status adoptRaw(int fd, int fd6 = -1);

    // The message for "no ICMP socket at all", from the errno of each attempt (0: not tried) and
    // what went wrong with the helper; it names the fixes.
    static Error openFailure(int datagramErrno, int rawErrno, const QString &helperProgram, const Error &helper);

private:
    // The socket of one address family.
    struct Channel {
        int fd = -1;
        int family = 0;                // AF_INET or AF_INET6
        QSocketNotifier *notifier = nullptr;
        int openErrno = 0;             // why there is none (IPv6 only)
    };

    struct Pending {
        IpAddress address;             // where the request went; answers must name it
        std::int64_t sentUs = 0;       // steady clock
        std::int64_t sentRealNs = 0;   // real-time clock, to compare with the kernel's receive time
        std::int64_t deadlineUs = 0;
        QPointer<QObject> context;
        Callback done;
    };

    void attach(int fd, SocketKind kind);
    void attachTo(Channel &channel, int fd, int family);
    void openV6(SocketKind kind);
    Channel &channelFor(const IpAddress &address) { return address.isV6() ? m_v6 : m_v4; }
    int sendPacket(const Channel &channel, const QByteArray &packet, const IpAddress &address);   // 0 or errno
    static void clearPendingError(const Channel &channel);
    void readAll(Channel &channel);
    bool readOne(Channel &channel, bool errorQueue);
    void complete(const icmp::Answer &answer);
    void answerLater(QObject *context, Callback done, EchoReply reply);
    void expire();
    void armTimer();

    SocketKind m_wanted;
    QString m_helperProgram;
    std::unique_ptr<ProbeHelperEchoService> m_helper;
    SocketKind m_openKind = SocketKind::Automatic;
    Channel m_v4;
    Channel m_v6;
    std::uint16_t m_identifier = 0;    // raw sockets only; the kernel picks it for datagram ones
    std::uint16_t m_nextSequence = 0;  // shared by both families
    std::map<std::uint16_t, Pending> m_pending;
    std::vector<char> m_buffer;        // one whole datagram
    QTimer m_deadline;
    SteadyClock m_clock;
};

} // namespace platform
