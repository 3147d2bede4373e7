#pragma once

#include "platform/Result.h"

#include <QString>
#include <QStringList>

namespace platform {

// Starts other programs without waiting for them; nothing is read back from them.
class ProgramLauncher {
public:
    virtual ~ProgramLauncher() = default;
    // Starts `program` (a path) with `arguments`, detached: it keeps running after we end. No
    // shell is involved, so names and arguments are taken as they are. The error says why it
    // did not start (missing, not executable, ...).
    virtual Status start(const QString &program, const QStringList &arguments = {}) = 0;
    // Full path of a program of that name on PATH; empty when there is none.
    virtual QString findProgram(const QString &name) const = 0;
};

} // namespace platform
