#pragma once

#include "platform/Result.h"

#include <QString>
#include <QStringList>

namespace tools {

// Writes `lines` to `fileName`, one line each, every line ended by CR LF, in the system's 8-bit
// encoding. The file is written beside its target and renamed over it when complete, so an
// existing file is replaced only by a whole new one. The error message names the file and why.
platform::Status List_Save(const QStringList &lines, const QString &fileName);

} // namespace tools
