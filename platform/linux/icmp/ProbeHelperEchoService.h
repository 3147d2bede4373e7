#pragma once

#include "platform/EchoService.h"

#include "platform/linux/icmp/wire/ProbeProtocol.h"

#include <QPointer>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace platform {

// ICMP echo through the probe helper (echoprobe), a small program beside ours that holds the
// cap_net_raw capability: it opens a raw socket, drops every privilege and then answers probe
// requests over its standard input and output (ProbeProtocol.h). For machines that allow this
// user neither kind of ICMP socket. One helper process per service, ended with it.
//
// Nothing here waits: the helper starts in the background and requests sent meanwhile go out
// once it says it is ready. A helper that fails to start answers them with the reason (EchoReply
// ::failure); one that ends (killed, out of memory) answers what was waiting with a general
// failure, and the next send starts it again.
class ProbeHelperEchoService final : public QObject, public EchoService {
    Q_OBJECT
public:
    // program: the helper's full path (the monitor gives the one beside itself, nothing else).
    explicit ProbeHelperEchoService(QString program, QObject *parent = nullptr);
    ~ProbeHelperEchoService() override;

    // Starts the helper unless it runs or is starting. Error ENOENT at once when the program is
    // missing; everything else the helper says comes later, through the waiting requests.
    Status start();

    Status send(const EchoRequest &request, QObject *context, Callback done) override;

    // Turns what went wrong with the helper into the text the user reads (the echo service adds
    // what else it tried). By default the helper's own error text.
    void setFailureText(std::function<QString(const Error &)> text) { m_failureText = std::move(text); }

    const QString &program() const { return m_program; }

private:
    struct Waiting {
        QPointer<QObject> context;
        Callback done;
    };
    enum class State { Stopped, Starting, Ready };

    void readAnswers();
    void firstLine(const std::string &line);
    void answer(const probe::Answer &answer);
    void helperEnded();
    void failStart(const Error &error);
    static void answerLater(QObject *context, Callback done, EchoReply reply);

    QString m_program;
    QProcess m_process;
    QTimer m_startLimit;
    probe::LineSplitter m_lines;
    std::map<std::uint32_t, Waiting> m_waiting;
    std::string m_queued;              // request lines sent before the helper was ready
    std::uint32_t m_nextToken = 1;
    State m_state = State::Stopped;
    QString m_startFailure;            // why the last start failed, for the requests it leaves
    std::function<QString(const Error &)> m_failureText;
};

} // namespace platform
