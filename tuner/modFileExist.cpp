#include "tuner/modFileExist.h"

#include <QFileInfo>

namespace tuner {

bool FileExist(const QString &path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

} // namespace tuner
