#pragma once

#include "platform/ProgramLauncher.h"

namespace platform {

// Starts programs as detached processes (they outlive us), looked up on PATH.
class DetachedProgramLauncher final : public ProgramLauncher {
public:
    Status start(const QString &program, const QStringList &arguments = {}) override;
    QString findProgram(const QString &name) const override;
};

} // namespace platform
