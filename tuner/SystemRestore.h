#pragma once

#include "tuner/SystemApply.h"
#include "tuner/clsRegistry.h"

#include <QObject>
#include <QStringList>

#include <optional>

namespace tuner {

// "qelvor --restore": puts the system's values from before the tuner back through the settings
// helper, removes the drop-in, and forgets the values it put back.
class SystemRestore : public QObject {
    Q_OBJECT
public:
    SystemRestore(clsRegistry &registry, const HelperLaunch &launch, QObject *parent = nullptr);

    // Starts, for the links present now; false (and nothing started) when no value is kept.
    bool start(const QStringList &links);
    // What happened, in the window's language; and whether everything kept was put back.
    static QString describe(const ApplyOutcome &outcome, bool english);
    static bool complete(const ApplyOutcome &outcome);

Q_SIGNALS:
    void finished(const tuner::ApplyOutcome &outcome);

private:
    clsRegistry &m_registry;
    SystemApply m_apply;
};

} // namespace tuner
