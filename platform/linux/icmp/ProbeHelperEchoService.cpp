#include "platform/linux/icmp/ProbeHelperEchoService.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

constexpr int StartWaitMs = 5000;

} // namespace

ProbeHelperEchoService::ProbeHelperEchoService(QString program, QObject *parent)
    : QObject(parent), m_program(std::move(program))
{
    // The helper gets no environment of ours and no standard error to mix into its answers.
    m_process.setProcessEnvironment(QProcessEnvironment());
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setStandardErrorFile(QProcess::nullDevice());
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &ProbeHelperEchoService::readAnswers);
    connect(&m_process, &QProcess::finished, this, &ProbeHelperEchoService::helperEnded);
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
    if (m_ready)
        return ok();
    if (!QFileInfo(m_program).isFile())
        return Error{ENOENT, QStringLiteral("the probe helper %1 is missing").arg(m_program)};
    m_process.start(m_program, {}, QIODevice::ReadWrite | QIODevice::Unbuffered);
    if (!m_process.waitForStarted(StartWaitMs))
        return Error{EPROTO, QStringLiteral("the probe helper %1 could not be started (%2)")
                                 .arg(m_program, m_process.errorString())};
    // Its first line says whether it holds its socket.
    std::string line;
    while (m_lines.next(line) != probe::LineSplitter::Next::Line) {
        if (!m_process.waitForReadyRead(StartWaitMs))
            return Error{EPROTO, QStringLiteral("the probe helper %1 did not answer").arg(m_program)};
        m_lines.append(m_process.readAllStandardOutput().toStdString());
    }
    const std::optional<probe::Answer> first = probe::parseAnswer(line);
    if (first && first->token == 0 && first->word == "ready") {
        m_ready = true;
        readAnswers();
        return ok();
    }
    m_process.waitForFinished(1000);
    if (first && first->token == 0 && first->word == "raw-socket-refused")
        return Error{first->number, QStringLiteral("the probe helper %1 could not open its raw socket (%2)")
                                        .arg(m_program, QString::fromLocal8Bit(std::strerror(first->number)))};
    if (first && first->token == 0 && first->word == "too-many-copies")
        return Error{EUSERS, QStringLiteral("the probe helper %1 runs %2 times for this user already; close a "
                                            "ping or trace window")
                                 .arg(m_program)
                                 .arg(probe::MaxCopiesPerUser)};
    return Error{EPROTO, QStringLiteral("the probe helper %1 did not start as expected").arg(m_program)};
}

Status ProbeHelperEchoService::send(const EchoRequest &request, QObject *context, Callback done)
{
    if (!m_ready)
        return Error{EchoGeneralFailure, QStringLiteral("the probe helper %1 is not running").arg(m_program)};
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
    const std::string line =
        probe::formatRequest({token, request.address, request.ttl, int(request.data.size()), timeoutMs});
    m_waiting[token] = Waiting{context, std::move(done)};
    m_process.write(line.data(), qint64(line.size()));
    return ok();
}

void ProbeHelperEchoService::readAnswers()
{
    if (!m_ready)   // start() reads the first line itself
        return;
    m_lines.append(m_process.readAllStandardOutput().toStdString());
    std::string line;
    probe::LineSplitter::Next next;
    while ((next = m_lines.next(line)) != probe::LineSplitter::Next::None) {
        if (next != probe::LineSplitter::Next::Line)
            continue;
        if (const std::optional<probe::Answer> parsed = probe::parseAnswer(line))
            answer(*parsed);
    }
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
        reply.address = parsed.reply->from;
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
    // Whatever was still waiting gets an answer; later sends say the helper is gone.
    m_ready = false;
    std::map<std::uint32_t, Waiting> waiting;
    waiting.swap(m_waiting);
    for (auto &[token, w] : waiting) {
        EchoReply reply;
        reply.status = EchoGeneralFailure;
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
