#pragma once

#include "platform/Result.h"

#include <QStringList>

namespace history {

// The command lines of the recorder and of `statorra --json`, read without side effects. A
// wrong one gives the sentence that names the option at fault and what it takes.

// The seconds between samples: 30 unless `--interval SECONDS` (1 to 3600) says otherwise.
platform::Result<int> recorderInterval(const QStringList &arguments);

// The interface asked for by `--interface NAME` after `--json`; empty for all of them.
platform::Result<QString> jsonInterface(const QStringList &arguments);

} // namespace history
