#include "platform/linux/icmp/echoprobe/ProbeServer.h"

#include <QCoreApplication>

#include <unistd.h>

#include <cerrno>

namespace probe = platform::probe;

ProbeServer::ProbeServer(platform::EchoService &echo, int input, int output, QObject *parent)
    : QObject(parent), m_echo(echo), m_output(output), m_input(input, QSocketNotifier::Read),
      m_budget(probe::MaxWaitingProbes, probe::ProbesPerSecond, m_clock.nowMicroseconds())
{
    connect(&m_input, &QSocketNotifier::activated, this, &ProbeServer::readInput);
}

void ProbeServer::readInput()
{
    char chunk[4096];
    const ssize_t n = ::read(int(m_input.socket()), chunk, sizeof chunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (n <= 0) {
        m_inputClosed = true;
        m_input.setEnabled(false);
        quitWhenDone();
        return;
    }
    m_lines.append(std::string_view(chunk, size_t(n)));
    std::string line;
    for (auto next = m_lines.next(line); next != probe::LineSplitter::Next::None; next = m_lines.next(line)) {
        if (next == probe::LineSplitter::Next::Overlong)
            write(probe::formatRefusal(0, "invalid-argument"));
        else
            handleLine(line);
    }
}

void ProbeServer::handleLine(std::string_view line)
{
    const probe::ParsedRequest parsed = probe::parseRequest(line);
    if (!parsed.request) {
        write(probe::formatRefusal(parsed.token, parsed.refusal));
        return;
    }
    const probe::Request request = *parsed.request;
    if (m_waiting.count(request.token)) {
        write(probe::formatRefusal(request.token, "invalid-argument"));
        return;
    }
    if (m_waiting.size() >= size_t(probe::MaxWaitingProbes)) {
        write(probe::formatRefusal(request.token, "probes-exhausted"));
        return;
    }
    if (!m_budget.take(m_clock.nowMicroseconds())) {
        write(probe::formatRefusal(request.token, "rate-limited"));
        return;
    }
    m_waiting.insert(request.token);
    const platform::EchoRequest echo{request.address, request.ttl, QByteArray(request.size, ' '), request.timeoutMs};
    const platform::Status sent = m_echo.send(echo, this, [this, token = request.token](const platform::EchoReply &r) {
        m_waiting.erase(token);
        write(probe::formatReply({token, r.address.v4(), r.status, r.roundTripMs, r.dataSize, r.ttl}));
        quitWhenDone();
    });
    if (!sent) {
        m_waiting.erase(request.token);
        write(probe::formatReply({request.token, 0, platform::EchoGeneralFailure, 0, 0, 0}));
    }
}

void ProbeServer::write(const std::string &text)
{
    // Blocking: a reader that stops reading holds the helper, never its memory.
    std::string_view left = text;
    while (!left.empty()) {
        const ssize_t n = ::write(m_output, left.data(), left.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {   // the monitor is gone
            QCoreApplication::exit(0);
            return;
        }
        left.remove_prefix(size_t(n));
    }
}

void ProbeServer::quitWhenDone()
{
    if (m_inputClosed && m_waiting.empty())
        QCoreApplication::exit(0);
}
