#pragma once

#include "tuner/apply/ApplyProtocol.h"

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <vector>

namespace tuner {

// How the settings helper is started: through pkexec for a normal user (polkit asks for an
// administrator's password), directly when the tuner already runs as root.
struct HelperLaunch {
    QString helper;         // the helper's path, checked before starting
    QString program;        // what is started: the helper itself, pkexec, or a test's wrapper
    QStringList arguments;
    bool viaPkexec = false;

    static HelperLaunch forHelper(const QString &helper, bool asRoot);
};

// What became of one request.
struct ApplyOutcome {
    enum class Failure {
        None,           // the helper ran; `answers` say what it did
        HelperMissing,  // no helper program beside the tuner
        PkexecMissing,  // pkexec is not installed
        Cancelled,      // authentication cancelled or refused (pkexec 126)
        NoAgent,        // no polkit authentication agent in this session
        NoPolkit,       // polkit itself cannot be reached
        NeedsRoot,      // the helper ran without root
        Refused,        // the helper refused the request whole
        HelperFailed,   // anything else; `detail` has what was said
    };
    Failure failure = Failure::None;
    QString detail;
    std::vector<apply::Answer> answers;

    bool applied() const { return failure == Failure::None; }
    // The MTU links refused, skipped as down, and left without IPv6, with what the helper said.
    std::vector<const apply::Answer *> of(apply::Answer::Kind kind) const;
};

// Reads what a finished helper (or pkexec in front of it) left behind.
ApplyOutcome readOutcome(const HelperLaunch &launch, bool started, int exitCode, const QByteArray &out,
                         const QByteArray &err);

// Why nothing was applied, or what was applied with exceptions, in the window's language; empty
// when everything asked for was applied and nothing needs saying.
QString describeOutcome(const ApplyOutcome &outcome, bool english);

// Runs one request through the helper without blocking the caller's event loop.
class SystemApply : public QObject {
    Q_OBJECT
public:
    explicit SystemApply(HelperLaunch launch, QObject *parent = nullptr);

    // Starts the request; a request made while one runs waits for it and then replaces any other
    // waiting one.
    void start(const QByteArray &request);
    // From start() until `finished` is emitted.
    bool busy() const { return m_running; }

Q_SIGNALS:
    void finished(const tuner::ApplyOutcome &outcome);

private:
    void run(const QByteArray &request);
    void done(bool started);

    HelperLaunch m_launch;
    QProcess m_process;
    QByteArray m_waiting;
    bool m_running = false;
};

} // namespace tuner
