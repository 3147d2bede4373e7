#pragma once

#include "platform/EchoService.h"

#include "platform/linux/icmp/wire/ProbeProtocol.h"

#include <QPointer>
#include <QProcess>
#include <QString>

#include <cstdint>
#include <map>

namespace platform {

// ICMP echo through the probe helper (echoprobe), a small program beside ours that holds the
// cap_net_raw capability: it opens a raw socket, drops every privilege and then answers probe
// requests over its standard input and output (ProbeProtocol.h). For machines that allow this
// user neither kind of ICMP socket. One helper process per service, ended with it.
class ProbeHelperEchoService final : public QObject, public EchoService {
    Q_OBJECT
public:
    // program: the helper's full path (the monitor gives the one beside itself, nothing else).
    explicit ProbeHelperEchoService(QString program, QObject *parent = nullptr);
    ~ProbeHelperEchoService() override;

    // Starts the helper and waits (at most a few seconds) until it holds its socket. Errors:
    // ENOENT when the program is missing, the helper's errno when it could not open its raw
    // socket (EPERM: no capability), EPROTO when it did not start or answered nonsense.
    Status start();

    Status send(const EchoRequest &request, QObject *context, Callback done) override;

    const QString &program() const { return m_program; }

private:
    struct Waiting {
        QPointer<QObject> context;
        Callback done;
    };

    void readAnswers();
    void answer(const probe::Answer &answer);
    void helperEnded();
    static void answerLater(QObject *context, Callback done, EchoReply reply);

    QString m_program;
    QProcess m_process;
    probe::LineSplitter m_lines;
    std::map<std::uint32_t, Waiting> m_waiting;
    std::uint32_t m_nextToken = 1;
    bool m_ready = false;
};

} // namespace platform
