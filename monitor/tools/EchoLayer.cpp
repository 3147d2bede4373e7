#include "monitor/tools/EchoLayer.h"

#include <QHash>

namespace tools {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kTimedOutMessage = QStringLiteral("Requested Timed Out");
const QString kSuccessMessage = QStringLiteral("Success");

// Whole-number quotient of two non-negative counts, halves to the even neighbour.
int divideRoundHalfEven(int sum, int count)
{
    const int q = sum / count;
    const int twiceRest = 2 * (sum % count);
    if (twiceRest > count || (twiceRest == count && (q % 2) != 0))
        return q + 1;
    return q;
}

} // namespace

EchoLayer::EchoLayer(Owner owner, platform::EchoService &echo, platform::NameService &names, Reporting reporting,
                     QObject *parent)
    : QObject(parent), m_owner(owner), m_echo(echo), m_names(names), m_report(std::move(reporting))
{
}

QString EchoLayer::GetRCode(int status)
{
    static const QHash<int, QString> messages = {
        {0, QStringLiteral("Success")},
        {11001, QStringLiteral("Buffer too Small")},
        {11002, QStringLiteral("Destination Unreahable")},
        {11003, QStringLiteral("Destination Host Not Reachable")},
        {11004, QStringLiteral("Destination Protocol Not Reachable")},
        {11005, QStringLiteral("Destination Port Not Reachable")},
        {11006, QStringLiteral("No Resources Available")},
        {11007, QStringLiteral("Bad Option")},
        {11008, QStringLiteral("Hardware Error")},
        {11009, QStringLiteral("Packet too Big")},
        {11010, QStringLiteral("Requested Timed Out")},
        {11011, QStringLiteral("Bad Request")},
        {11012, QStringLiteral("Bad Route")},
        {11014, QStringLiteral("TTL Exprd Reassemb")},
        {11015, QStringLiteral("Parameter Problem")},
        {11016, QStringLiteral("Source Quench")},
        {11017, QStringLiteral("Option too Big")},
        {11018, QStringLiteral("Bad Destination")},
        {11019, QStringLiteral("Address Deleted")},
        {11020, QStringLiteral("Spec MTU Change")},
        {11021, QStringLiteral("MTU Change")},
        {11022, QStringLiteral("Unload")},
        {11050, QStringLiteral("General Failure")},
    };
    return messages.value(status);
}

QString EchoLayer::hopLabel(int hop)
{
    return (hop < 10 ? QStringLiteral(" # 0") : QStringLiteral(" # ")) + QString::number(hop);
}

bool EchoLayer::versionSupported(int wVersion)
{
    const int major = LoByte(wVersion);
    const int minor = HiByte(wVersion);
    return major > 1 || (major == 1 && minor >= 1);
}

bool EchoLayer::vbWSAStartup()
{
    return versionSupported(0x0101); // what the platform grants: there is no socket library to start
}

bool EchoLayer::startPing(const QString &host, int count, int packetSize)
{
    if (m_running)
        return false;
    m_running = true;
    const quint64 generation = ++m_generation;
    call(m_report.busy, true);

    // The window's own check that the host resolves, before the log is touched.
    m_names.lookupName(host.trimmed(), this, [=, this](const platform::HostLookup &found) {
        if (!current(generation))
            return;
        if (found.error != platform::LookupOk || found.addresses.isEmpty()) {
            call(m_report.setStatus, QStringLiteral("Unable To Resolve Host"));
            finish();
            return;
        }
        m_state.TotalRtt = 0;
        m_state.ReplyCount = 0;
        // Marks left by an earlier run must not abort or thin out this one.
        m_state.AbortPing = false;
        m_state.SkipNextReply = false;
        call(m_report.setStatus, QString());
        m_state.EchoData = QByteArray(packetSize, ' ');
        if (!vbWSAStartup())
            m_state.AbortPing = true;
        vbGetHostByName(host, [=, this](bool) { pingStep(0, count); });
    });
    return true;
}

bool EchoLayer::startTrace(const QString &host)
{
    // An empty host would need the local computer's name; the window refuses instead.
    if (m_running || host.trimmed().isEmpty())
        return false;
    m_running = true;
    ++m_generation;
    call(m_report.busy, true);

    m_state.HopCount = 0;
    m_state.StopTrace = false;
    m_state.EchoData = QByteArray(kTraceDataSize, ' ');
    vbWSAStartup();
    vbGetHostByName(host, [this](bool resolved) {
        if (!resolved) {
            m_state.StopTrace = false;
            finish();
            return;
        }
        call(m_report.progress, QStringLiteral("Tracing Route To ") + dotted(m_state.DestAddress));
        m_state.TtlCounter = 1;
        traceStep();
    });
    return true;
}

void EchoLayer::stop()
{
    if (!m_running)
        return;
    ++m_generation; // answers still on their way belong to no run now
    m_state.AbortPing = false;
    m_state.StopTrace = false;
    finish();
}

void EchoLayer::finish()
{
    m_running = false;
    call(m_report.busy, false);
}

void EchoLayer::vbGetHostByName(const QString &host, std::function<void(bool)> then)
{
    const quint64 generation = m_generation;
    m_names.lookupName(host.trimmed(), this, [=, this](const platform::HostLookup &found) {
        if (!current(generation))
            return;
        if (found.error != platform::LookupOk || found.addresses.isEmpty()) {
            const int number = found.error != platform::LookupOk ? found.error : int(platform::LookupNoData);
            const QString text = QStringLiteral("Winsock Error ") + QString::number(number);
            if (m_owner == Owner::Ping) {
                call(m_report.setStatus, text);
                m_state.AbortPing = true;
            } else {
                call(m_report.message, text);
                m_state.StopTrace = true;
            }
            then(false);
            return;
        }
        m_state.DestAddress = found.addresses.first();
        if (m_owner == Owner::Trace)
            call(m_report.destination, dotted(m_state.DestAddress));
        then(true);
    });
}

void EchoLayer::vbIcmpSendEcho(int ttl, std::function<void()> then)
{
    platform::EchoRequest request;
    request.address = m_state.DestAddress;
    request.ttl = ttl;
    request.data = m_state.EchoData;
    request.timeoutMs = kEchoTimeoutMs;

    const quint64 generation = m_generation;
    const platform::Status sent =
        m_echo.send(request, this, [=, this](const platform::EchoReply &reply) {
            if (!current(generation))
                return;
            if (!reply.failure.isEmpty()) {   // the echo path failed after the send returned
                failSend(reply.failure);
                return;
            }
            if (m_owner == Owner::Ping)
                onPingReply(reply);
            else
                onTraceReply(reply);
            then();
        });
    if (!sent)
        failSend(sent.error().message);
}

void EchoLayer::failSend(const QString &message)
{
    // No echo can go out at all (no ICMP socket): say why once and end the run.
    if (m_owner == Owner::Ping) {
        call(m_report.setStatus, message);
        pingFinish();
    } else {
        call(m_report.message, message);
        finish();
    }
}

void EchoLayer::onPingReply(const platform::EchoReply &reply)
{
    if (reply.status == platform::EchoTimedOut) {
        call(m_report.appendStatus, QStringLiteral(" Request Timeout") + kCrLf);
        return;
    }
    if (m_state.SkipNextReply) {
        m_state.SkipNextReply = false;
        return;
    }
    ++m_state.ReplyCount;
    m_state.ReplyAddress = dotted(reply.address);
    m_state.ReplyMessage = GetRCode(reply.status);
    if (m_state.ReplyMessage == kSuccessMessage) {
        m_state.TotalRtt += reply.roundTripMs;
        call(m_report.appendStatus, QStringLiteral(" Reply from %1: Bytes = %2 RTT = %3ms TTL = %4")
                                            .arg(m_state.ReplyAddress)
                                            .arg(reply.dataSize)
                                            .arg(reply.roundTripMs)
                                            .arg(reply.ttl) +
                                        kCrLf);
    } else {
        m_state.SkipNextReply = true;
        call(m_report.appendStatus, m_state.ReplyMessage + kCrLf);
    }
}

void EchoLayer::onTraceReply(const platform::EchoReply &reply)
{
    // The hop number is the probe's time-to-live; one probe per time-to-live, time-outs included.
    ++m_state.HopCount;
    const bool answered = reply.status != platform::EchoTimedOut;
    m_lastProbeAnswered = answered;
    if (answered)
        m_state.ReplyAddress = dotted(reply.address);
    m_state.ReplyMessage = GetRCode(reply.status);

    const int hop = m_state.TtlCounter;
    HopRow row;
    if (m_state.ReplyMessage.isEmpty()) {
        row = {hopLabel(hop), m_state.ReplyAddress, {}};
    } else if (m_state.ReplyMessage == kTimedOutMessage) {
        row = {hopLabel(hop), m_state.ReplyMessage, {}};
    } else if (m_state.ReplyMessage == kSuccessMessage) {
        row = {hopLabel(hop), dotted(m_state.DestAddress), {}};
    } else {
        row = {m_state.ReplyMessage, {}, {}};
        m_state.StopTrace = true;
    }
    call(m_report.addHop, row);
}

void EchoLayer::pingStep(int sent, int count)
{
    if (sent >= count) {
        pingFinish();
        return;
    }
    if (m_state.AbortPing) {
        m_state.AbortPing = false;
        pingFinish();
        return;
    }
    vbIcmpSendEcho(kPingTtl, [=, this] { pingStep(sent + 1, count); });
}

void EchoLayer::pingFinish()
{
    finish();
    if (m_state.ReplyCount == 0)
        return;
    const int average = divideRoundHalfEven(m_state.TotalRtt, m_state.ReplyCount);
    call(m_report.appendStatus, kCrLf + QStringLiteral(" Average Speed: ") + QString::number(average) + '.');
}

void EchoLayer::traceStep()
{
    if (m_state.StopTrace) {
        m_state.StopTrace = false;
        finish();
        return;
    }
    if (m_state.TtlCounter > kMaxTtl) {
        finish();
        return;
    }
    vbIcmpSendEcho(m_state.TtlCounter, [this] {
        // Only an answer of this probe counts: the address of an earlier run's last reply
        // must not end a trace whose first probe timed out.
        if (m_lastProbeAnswered && m_state.ReplyAddress == dotted(m_state.DestAddress)) {
            call(m_report.progress, QStringLiteral("Trace Route has Completed"));
            finish();
            return;
        }
        ++m_state.TtlCounter;
        traceStep();
    });
}

} // namespace tools
