#pragma once

#include <QStringList>

namespace history {

// The recorder in the foreground, as `statorra-recorder` and `statorra --record` run it: samples
// every `interval` seconds (30 unless --interval says otherwise) into databasePath() until
// SIGTERM, SIGINT or SIGHUP. Returns the process's exit status; messages go to standard error,
// prefixed with `program`.
int runRecorder(const QString &program, const QStringList &arguments);

// The recorder's usage text.
QString recorderUsage(const QString &program);

} // namespace history
