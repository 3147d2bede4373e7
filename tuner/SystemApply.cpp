#include "tuner/SystemApply.h"

#include <QFileInfo>

#include <cstring>
#include <utility>

namespace tuner {

namespace {

// pkexec's own exit codes: 126 when the authorisation could not be obtained (dismissed or refused),
// 127 when it failed for another reason (no agent, no polkit, a bad program).
constexpr int kPkexecNotAuthorized = 126;
constexpr int kPkexecFailed = 127;

QString systemError(long long number) { return QString::fromLocal8Bit(std::strerror(int(number))); }

} // namespace

HelperLaunch HelperLaunch::forHelper(const QString &helper, bool asRoot)
{
    if (asRoot)
        return {helper, helper, {}, false};
    // pkexec takes the helper's absolute path; the polkit action names that path.
    return {helper, QStringLiteral("pkexec"), {helper}, true};
}

std::vector<const apply::Answer *> ApplyOutcome::of(apply::Answer::Kind kind) const
{
    std::vector<const apply::Answer *> out;
    for (const apply::Answer &a : answers)
        if (a.kind == kind)
            out.push_back(&a);
    return out;
}

ApplyOutcome readOutcome(const HelperLaunch &launch, bool started, int exitCode, const QByteArray &out,
                         const QByteArray &err)
{
    using F = ApplyOutcome::Failure;
    ApplyOutcome outcome;
    if (!started) {
        outcome.failure = launch.viaPkexec ? F::PkexecMissing : F::HelperMissing;
        outcome.detail = launch.viaPkexec ? launch.program : launch.helper;
        return outcome;
    }
    bool done = false;
    for (const QByteArray &line : out.split('\n')) {
        if (line.isEmpty())
            continue;
        const std::optional<apply::Answer> answer = apply::parseAnswer(line.toStdString());
        if (!answer)
            continue;
        if (answer->kind == apply::Answer::Kind::Done)
            done = true;
        else if (answer->kind == apply::Answer::Kind::NeedsRoot)
            outcome.failure = F::NeedsRoot;
        else if (answer->kind == apply::Answer::Kind::Invalid)
            outcome.failure = F::Refused, outcome.detail = QString::fromUtf8(line);
        else if (answer->kind == apply::Answer::Kind::PrivilegesKept)
            outcome.failure = F::HelperFailed, outcome.detail = QString::fromUtf8(line);
        else
            outcome.answers.push_back(*answer);
    }
    if (outcome.failure != F::None || done)
        return outcome;

    const QString said = QString::fromLocal8Bit(err).trimmed();
    if (launch.viaPkexec && exitCode == kPkexecNotAuthorized) {
        outcome.failure = F::Cancelled;
    } else if (launch.viaPkexec && exitCode == kPkexecFailed && said.contains(QLatin1String("authentication agent"))) {
        outcome.failure = F::NoAgent;
    } else if (launch.viaPkexec && exitCode == kPkexecFailed &&
               (said.contains(QLatin1String("authority")) || said.contains(QLatin1String("polkit"), Qt::CaseInsensitive))) {
        outcome.failure = F::NoPolkit;
    } else {
        outcome.failure = F::HelperFailed;
        if (said.isEmpty())
            outcome.detail = QStringLiteral("exit %1").arg(exitCode);
    }
    if (outcome.detail.isEmpty())
        outcome.detail = said.section(QLatin1Char('\n'), 0, 0);
    return outcome;
}

QString describeOutcome(const ApplyOutcome &outcome, bool english)
{
    using F = ApplyOutcome::Failure;
    const auto tr = [english](const char *en, const char *es) { return QString::fromUtf8(english ? en : es); };
    if (!outcome.applied()) {
        QString why;
        switch (outcome.failure) {
        case F::HelperMissing:
            why = tr("the helper program qelvor-apply is missing (%1).",
                     "falta el programa auxiliar qelvor-apply (%1).").arg(outcome.detail);
            break;
        case F::PkexecMissing:
            why = tr("pkexec, which asks for the administrator's password, is not installed (Debian package pkexec).",
                     "pkexec, que pide la contraseña de administrador, no está instalado (paquete pkexec de Debian).");
            break;
        case F::Cancelled:
            why = tr("the administrator authentication was cancelled or refused.",
                     "la autenticación de administrador se canceló o fue rechazada.");
            break;
        case F::NoAgent:
            why = tr("no polkit authentication agent runs in this session, so no administrator password could be "
                     "asked for.",
                     "no hay ningún agente de autenticación de polkit en esta sesión, así que no se pudo pedir la "
                     "contraseña de administrador.");
            break;
        case F::NoPolkit:
            why = tr("polkit, which grants administrator rights, cannot be reached (%1).",
                     "no se puede contactar con polkit, que concede los permisos de administrador (%1).")
                      .arg(outcome.detail);
            break;
        case F::NeedsRoot:
            why = tr("the helper did not get administrator rights.", "el programa auxiliar no obtuvo permisos de administrador.");
            break;
        case F::Refused:
        case F::HelperFailed:
        case F::None:
            why = tr("the helper failed (%1).", "el programa auxiliar falló (%1).").arg(outcome.detail);
            break;
        }
        return tr("The values were saved, but not applied to this computer: ",
                  "Los valores se han guardado, pero no se han aplicado a este equipo: ") + why;
    }

    QStringList notes;
    for (const apply::Answer *a : outcome.of(apply::Answer::Kind::Refused)) {
        const QString what = QString::fromStdString(a->subject.substr(a->subject.find(' ') + 1));
        QString reason;
        if (a->word == "below-minimum")
            reason = tr("the link takes no less than %1", "el enlace no admite menos de %1").arg(a->number);
        else if (a->word == "above-maximum")
            reason = tr("the link takes no more than %1", "el enlace no admite más de %1").arg(a->number);
        else
            reason = systemError(a->number);
        notes << (a->subject.rfind("mtu ", 0) == 0
                      ? tr("The MTU was not set on %1: %2.", "No se ha fijado el MTU en %1: %2.")
                      : tr("The kernel refused %1: %2.", "El núcleo rechazó %1: %2."))
                     .arg(what, reason);
    }
    for (const apply::Answer *a : outcome.of(apply::Answer::Kind::Skipped))
        if (a->word == "down" && a->subject.rfind("mtu ", 0) == 0)
            notes << tr("%1 is down and was left alone.", "%1 está desactivado y no se ha tocado.")
                         .arg(QString::fromStdString(a->subject.substr(4)));
    QStringList withoutIpv6;
    for (const apply::Answer *a : outcome.of(apply::Answer::Kind::Ipv6Off))
        withoutIpv6 << QString::fromStdString(a->subject);
    if (!withoutIpv6.isEmpty())
        notes << tr("An MTU below 1280 takes IPv6 off a link: %1 has no IPv6 now. \"qelvor --restore\" brings it "
                    "back, except addresses set by hand.",
                    "Un MTU inferior a 1280 quita IPv6 a un enlace: %1 ya no tiene IPv6. \"qelvor --restore\" lo "
                    "devuelve, salvo las direcciones puestas a mano.")
                     .arg(withoutIpv6.join(QStringLiteral(", ")));
    for (const apply::Answer *a : outcome.of(apply::Answer::Kind::DropIn))
        if (a->word == "failed")
            notes << tr("The kernel settings could not be kept for the next start: %1.",
                        "Los valores del núcleo no se han podido guardar para el próximo arranque: %1.")
                         .arg(systemError(a->number));
    return notes.join(QLatin1Char('\n'));
}

SystemApply::SystemApply(HelperLaunch launch, QObject *parent) : QObject(parent), m_launch(std::move(launch))
{
    m_process.setProgram(m_launch.program);
    m_process.setArguments(m_launch.arguments);
    connect(&m_process, &QProcess::finished, this, [this] { done(true); });
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            done(false);
    });
}

void SystemApply::start(const QByteArray &request)
{
    if (m_running) {
        m_waiting = request;
        return;
    }
    run(request);
}

void SystemApply::run(const QByteArray &request)
{
    m_running = true;
    if (!QFileInfo(m_launch.helper).isExecutable()) {
        // Reported from the event loop, as a finished run would be.
        ApplyOutcome missing;
        missing.failure = ApplyOutcome::Failure::HelperMissing;
        missing.detail = m_launch.helper;
        QMetaObject::invokeMethod(
            this,
            [this, missing] {
                m_running = false;
                Q_EMIT finished(missing);
            },
            Qt::QueuedConnection);
        return;
    }
    m_process.start();
    m_process.write(request);
    m_process.closeWriteChannel();
}

void SystemApply::done(bool started)
{
    const ApplyOutcome outcome =
        readOutcome(m_launch, started, m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1,
                    started ? m_process.readAllStandardOutput() : QByteArray(),
                    started ? m_process.readAllStandardError() : QByteArray());
    if (!m_waiting.isEmpty()) {
        run(std::exchange(m_waiting, {}));
        return; // the newer request's outcome is the one that counts
    }
    m_running = false;
    Q_EMIT finished(outcome);
}

} // namespace tuner
