#pragma once

#include <QString>

namespace platform {

// The folder that holds the running program's file, without a trailing separator.
QString programFolder();

// path of a companion file that lives beside the program
QString companionPath(const QString &fileName);

} // namespace platform
