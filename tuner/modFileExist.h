#pragma once

#include <QString>

namespace tuner {

// Whether a file or folder of that path exists, looked up afresh at every call: nothing is
// remembered, so a marker file added or removed while the program runs counts at once.
bool FileExist(const QString &path);

} // namespace tuner
