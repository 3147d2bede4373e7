#include "tuner/SystemRestore.h"

#include "tuner/SystemOriginals.h"

namespace tuner {

SystemRestore::SystemRestore(clsRegistry &registry, const HelperLaunch &launch, QObject *parent)
    : QObject(parent), m_registry(registry), m_apply(launch)
{
    connect(&m_apply, &SystemApply::finished, this, [this](const ApplyOutcome &outcome) {
        SystemOriginals(m_registry).forget(outcome.answers);
        Q_EMIT finished(outcome);
    });
}

bool SystemRestore::start(const QStringList &links)
{
    const std::optional<apply::Request> request = SystemOriginals(m_registry).restoreRequest(links);
    if (!request)
        return false;
    m_apply.start(QByteArray::fromStdString(apply::formatRequest(*request)));
    return true;
}

bool SystemRestore::complete(const ApplyOutcome &outcome)
{
    return outcome.applied() && outcome.of(apply::Answer::Kind::Refused).empty() &&
           outcome.of(apply::Answer::Kind::Skipped).empty();
}

QString SystemRestore::describe(const ApplyOutcome &outcome, bool english)
{
    const QString said = describeOutcome(outcome, english);
    if (!outcome.applied())
        return (english ? QStringLiteral("Nothing was put back") : QStringLiteral("No se ha restaurado nada")) +
               said.mid(said.indexOf(QLatin1Char(':')));
    const qsizetype count = outcome.of(apply::Answer::Kind::Set).size() + outcome.of(apply::Answer::Kind::Mtu).size();
    QString text = english ? QStringLiteral("%1 of this computer's previous values were put back.").arg(count)
                           : QStringLiteral("Se han restaurado %1 valores anteriores de este equipo.").arg(count);
    for (const apply::Answer *a : outcome.of(apply::Answer::Kind::Skipped))
        text += QLatin1Char('\n') + (english ? QStringLiteral("Not put back now, kept for later: %1 (%2).")
                                             : QStringLiteral("No restaurado ahora, se guarda para más tarde: %1 (%2)."))
                                        .arg(QString::fromStdString(a->subject), QString::fromStdString(a->word));
    return said.isEmpty() ? text : text + QLatin1Char('\n') + said;
}

} // namespace tuner
