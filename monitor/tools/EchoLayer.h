#pragma once

#include "platform/EchoService.h"
#include "platform/NameService.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

namespace tools {

// One row of the trace's hop list: hop label (or a status message), address, host name.
struct HopRow {
    QString hop;
    QString ip;
    QString host;
};

// The ICMP echo and host lookup layer. Each ping or trace window owns one instance: its own
// state and its own reporting. Runs are asynchronous: every lookup and echo answer comes back
// on the event loop, so the window stays usable; a second start while a run is going is refused.
class EchoLayer : public QObject {
    Q_OBJECT
public:
    enum class Owner { Ping, Trace };

    // How the owner hears about a run. Unset callbacks are skipped.
    struct Reporting {
        std::function<void(bool running)> busy;             // run started / ended
        std::function<void(const QString &)> setStatus;      // ping: status box text replaced
        std::function<void(const QString &)> appendStatus;   // ping: appended; lines end in CR LF
        std::function<void(const QString &)> message;        // trace: start-up and lookup failures
        std::function<void(const QString &)> destination;    // trace: address of the target, as text
        std::function<void(const QString &)> progress;       // trace: progress text
        std::function<void(const HopRow &)> addHop;          // trace: one row per probe
    };

    // Per-instance state, named as the windows' code has always named it.
    struct State {
        platform::IpAddress DestAddress; // changes only on a successful lookup
        QByteArray EchoData;
        QString ReplyAddress;
        QString ReplyMessage;
        bool AbortPing = false;
        bool SkipNextReply = false;
        int TotalRtt = 0;                // ms, successful replies only
        int ReplyCount = 0;              // counted replies (not discarded ones)
        int HopCount = 0;                // probes of the current trace
        int TtlCounter = 0;              // time-to-live of the current probe
        bool StopTrace = false;
    };

    static constexpr int kEchoTimeoutMs = 2700;
    static constexpr int kPingTtl = 255;
    static constexpr int kMaxTtl = 255;
    static constexpr int kTraceDataSize = 32;
    static constexpr int kMaxPingCount = 32767;     // ReplyCount is a 16-bit count
    static constexpr int kMaxPacketSize = 65500;    // bytes of echo data

    EchoLayer(Owner owner, platform::EchoService &echo, platform::NameService &names, Reporting reporting,
              QObject *parent = nullptr);

    const State &state() const { return m_state; }
    bool running() const { return m_running; }

    // Ping run: look `host` up, send `count` echoes of `packetSize` spaces with time-to-live 255,
    // log each outcome, then the average. Returns false (and does nothing) while a run is going.
    bool startPing(const QString &host, int count, int packetSize);
    // Trace run: probes with time-to-live 1, 2, ... 255 until the target answers, an error
    // status arrives or stop() is called. Returns false for an empty host or while a run is going.
    bool startTrace(const QString &host);
    // Ends the current run at once; its outstanding answers are ignored and `busy(false)` follows.
    void stop();

    // The message for an echo status; an unlisted status (time-to-live expired in transit
    // included) gives the empty text.
    static QString GetRCode(int status);
    // " # 0" + n below 10, else " # " + n.
    static QString hopLabel(int hop);
    // Dotted quad, or the standard IPv6 text form.
    static QString dotted(const platform::IpAddress &address) { return address.toString(); }
    static int HiByte(int word) { return (std::int16_t(word) / 256) & 0xFF; }
    static int LoByte(int word) { return word & 0xFF; }
    // The start-up check: true when a granted socket version (major in the low byte, minor in
    // the high byte) is at least 1.1.
    static bool versionSupported(int wVersion);
    // Socket start-up: nothing to start on Linux; the version check runs on what the platform
    // grants (always 1.1 here) and so passes.
    static bool vbWSAStartup();
    static void vbWSACleanup() {}

private:
    void vbGetHostByName(const QString &host, std::function<void(bool ok)> then);
    void vbIcmpSendEcho(int ttl, std::function<void()> then);
    void onPingReply(const platform::EchoReply &reply);
    void onTraceReply(const platform::EchoReply &reply);
    void failSend(const QString &message);

    void pingStep(int sent, int count);
    void pingFinish();
    void traceStep();
    void finish();

    // True while `generation` is still the running run's.
    bool current(quint64 generation) const { return m_running && generation == m_generation; }

    template <typename F>
    static void call(const F &f, const auto &...args)
    {
        if (f)
            f(args...);
    }

    Owner m_owner;
    platform::EchoService &m_echo;
    platform::NameService &m_names;
    Reporting m_report;
    State m_state;
    bool m_running = false;
    bool m_lastProbeAnswered = false;
    quint64 m_generation = 0;
};

} // namespace tools
