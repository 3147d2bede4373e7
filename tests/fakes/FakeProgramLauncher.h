#pragma once

#include "platform/ProgramLauncher.h"

#include <QMap>
#include <QSet>

namespace fakes {

// A launcher that starts nothing: it records what it was asked to start. Programs "on PATH" and
// programs that refuse to start are chosen by the test.
class FakeProgramLauncher final : public platform::ProgramLauncher {
public:
    struct Start {
        QString program;
        QStringList arguments;
    };

    platform::Status start(const QString &program, const QStringList &arguments = {}) override
    {
        attempts.push_back({program, arguments});
        if (refused.contains(program))
            return platform::Error{2, QStringLiteral("refused")};
        started.push_back({program, arguments});
        return platform::ok();
    }
    QString findProgram(const QString &name) const override { return onPath.value(name); }

    QMap<QString, QString> onPath; // name -> full path
    QSet<QString> refused;         // programs whose start fails
    std::vector<Start> attempts;
    std::vector<Start> started;
};

} // namespace fakes
