#include "platform/linux/icmp/ProbeHelperEchoService.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// A helper waits at start until its budgets have filled (well under a second); one that has not
// said a word after this long is ended.
constexpr int StartLimitMs = 5000;

} // namespace

ProbeHelperEchoService::ProbeHelperEchoService(QString program, QObject *parent)
    : QObject(parent), m_program(std::move(program)), m_startLimit(this)
{
    // The helper gets no environment of ours and no standard error to mix into its answers.
    m_process.setProcessEnvironment(QProcessEnvironment());
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setStandardErrorFile(QProcess::nullDevice());
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &ProbeHelperEchoService::readAnswers);
    connect(&m_process, &QProcess::finished, this, &ProbeHelperEchoService::helperEnded);
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            failStart(Error{EPROTO, QStringLiteral("the probe helper %1 could not be started (%2)")
                                        .arg(m_program, m_process.errorString())});
    });
    m_startLimit.setSingleShot(true);
    connect(&m_startLimit, &QTimer::timeout, this, [this] {
        failStart(Error{EPROTO, QStringLiteral("the probe helper %1 did not answer").arg(m_program)});
    });
    m_failureText = [](const Error &error) { return error.message; };
}

ProbeHelperEchoService::~ProbeHelperEchoService()
{
    disconnect(&m_process, nullptr, this, nullptr);
    if (m_process.state() != QProcess::NotRunning) {
        // Nothing of the helper's needs an orderly end, and waiting for its probes would hold us.
        m_process.kill();
        m_process.waitForFinished(1000);
    }
}

Status ProbeHelperEchoService::start()
{
    if (m_state != State::Stopped)
        return ok();
    if (!QFileInfo(m_program).isFile())
        return Error{ENOENT, QStringLiteral("the probe helper %1 is missing").arg(m_program)};
    m_lines = probe::LineSplitter();
    m_startFailure.clear();
    m_state = State::Starting;
    m_startLimit.start(StartLimitMs);
    m_process.start(m_program, {}, QIODevice::ReadWrite | QIODevice::Unbuffered);
    return ok();
}

Status ProbeHelperEchoService::send(const EchoRequest &request, QObject *context, Callback done)
{
    // A helper that ended (or never started) starts again here.
    if (Status started = start(); !started)
        return started;
    if (!context)
        context = this;
    EchoReply reply;
    if (request.data.size() > probe::MaxSize || request.ttl < 1 || request.ttl > probe::MaxTtl) {
        reply.status = EchoBadRequest;
        answerLater(context, std::move(done), reply);
        return ok();
    }
    if (m_waiting.size() >= size_t(probe::MaxWaitingProbes)) {
        reply.status = EchoNoResources;
        answerLater(context, std::move(done), reply);
        return ok();
    }
    while (m_waiting.count(m_nextToken) || m_nextToken == 0 || m_nextToken > probe::MaxToken)
        m_nextToken = m_nextToken >= probe::MaxToken ? 1 : m_nextToken + 1;
    const std::uint32_t token = m_nextToken++;
    const int timeoutMs = std::clamp(request.timeoutMs, 1, probe::MaxTimeoutMs);
    probe::Request wanted{token, request.address.v4(), request.ttl, int(request.data.size()), timeoutMs};
    wanted.v6 = request.address.isV6();
    wanted.address6 = {request.address.bytes(), request.address.scopeId()};
    const std::string line = probe::formatRequest(wanted);
    m_waiting[token] = Waiting{context, std::move(done)};
    if (m_state == State::Ready)
        m_process.write(line.data(), qint64(line.size()));
    else
        m_queued += line;
    return ok();
}

void ProbeHelperEchoService::readAnswers()
{
    m_lines.append(m_process.readAllStandardOutput().toStdString());
    std::string line;
    probe::LineSplitter::Next next;
    while ((next = m_lines.next(line)) != probe::LineSplitter::Next::None) {
        if (next != probe::LineSplitter::Next::Line)
            continue;
        if (m_state == State::Starting) {
            firstLine(line);
            continue;
        }
        if (const std::optional<probe::Answer> parsed = probe::parseAnswer(line))
            answer(*parsed);
    }
}

void ProbeHelperEchoService::firstLine(const std::string &line)
{
    // The first line says whether the helper holds its socket.
    const std::optional<probe::Answer> first = probe::parseAnswer(line);
    if (first && first->token == 0 && first->word == "ready") {
        m_startLimit.stop();
        m_state = State::Ready;
        m_process.write(m_queued.data(), qint64(m_queued.size()));
        m_queued.clear();
        return;
    }
    if (first && first->token == 0 && first->word == "raw-socket-refused")
        failStart(Error{first->number, QStringLiteral("the probe helper %1 could not open its raw socket (%2)")
                                           .arg(m_program, QString::fromLocal8Bit(std::strerror(first->number)))});
    else if (first && first->token == 0 && first->word == "too-many-copies")
        failStart(Error{EUSERS, QStringLiteral("the probe helper %1 runs %2 times for this user already; close a "
                                               "ping or trace window")
                                    .arg(m_program)
                                    .arg(probe::MaxCopiesPerUser)});
    else
        failStart(Error{EPROTO, QStringLiteral("the probe helper %1 did not start as expected").arg(m_program)});
}

void ProbeHelperEchoService::failStart(const Error &error)
{
    if (m_state != State::Starting)
        return;
    m_startLimit.stop();
    m_startFailure = m_failureText(error);
    if (m_process.state() != QProcess::NotRunning)
        m_process.kill();   // helperEnded answers what waits, with the reason
    else
        helperEnded();
}

void ProbeHelperEchoService::answer(const probe::Answer &parsed)
{
    const auto it = m_waiting.find(parsed.token);
    if (it == m_waiting.end())
        return;
    Waiting waiting = std::move(it->second);
    m_waiting.erase(it);
    EchoReply reply;
    if (parsed.reply) {
        // A time-out names the unspecified address of its family: no one answered.
        const IpAddress from = parsed.reply->v6 ? IpAddress::fromV6(parsed.reply->from6.bytes, parsed.reply->from6.scope)
                                                : IpAddress(parsed.reply->from);
        reply.address = from.isUnspecified() ? IpAddress() : from;
        reply.status = parsed.reply->status;
        reply.roundTripMs = parsed.reply->roundTripMs;
        reply.dataSize = parsed.reply->size;
        reply.ttl = parsed.reply->ttl;
    } else {
        const bool tooMany = parsed.word == "probes-exhausted" || parsed.word == "rate-limited";
        reply.status = tooMany ? EchoNoResources : EchoBadRequest;
    }
    if (waiting.context)
        answerLater(waiting.context, std::move(waiting.done), reply);
}

void ProbeHelperEchoService::helperEnded()
{
    // Whatever was still waiting gets an answer; the next send starts the helper again.
    m_startLimit.stop();
    if (m_state == State::Starting && m_startFailure.isEmpty())
        m_startFailure = m_failureText(
            Error{EPROTO, QStringLiteral("the probe helper %1 ended before it was ready").arg(m_program)});
    m_state = State::Stopped;
    m_queued.clear();
    std::map<std::uint32_t, Waiting> waiting;
    waiting.swap(m_waiting);
    for (auto &[token, w] : waiting) {
        EchoReply reply;
        reply.status = EchoGeneralFailure;
        reply.failure = m_startFailure;
        if (w.context)
            answerLater(w.context, std::move(w.done), reply);
    }
}

void ProbeHelperEchoService::answerLater(QObject *context, Callback done, EchoReply reply)
{
    QMetaObject::invokeMethod(
        context, [done = std::move(done), reply] { done(reply); }, Qt::QueuedConnection);
}

} // namespace platform
