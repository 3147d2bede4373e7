#pragma once

#include <QStringList>

namespace history {

// The recorder in the foreground, as `statorra-recorder` and `statorra --record` run it: samples
// every `interval` seconds (30 unless --interval says otherwise) into databasePath() until
// SIGTERM, SIGINT or SIGHUP. Returns the process's exit status; messages go to standard error,
// prefixed with `program`, and after a wrong option `usage` (recorderUsage() when empty).
int runRecorder(const QString &program, const QStringList &arguments, const QString &usage = {});

// The recorder's usage text.
QString recorderUsage(const QString &program);

} // namespace history
