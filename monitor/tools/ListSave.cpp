#include "monitor/tools/ListSave.h"

#include <QDir>
#include <QSaveFile>

namespace tools {

platform::Status List_Save(const QStringList &lines, const QString &fileName)
{
    auto failed = [&](const QString &reason) {
        return platform::Error{1, QStringLiteral("Could not save \"%1\": %2")
                                      .arg(QDir::toNativeSeparators(fileName), reason)};
    };

    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += line.toLocal8Bit();
        bytes += "\r\n";
    }
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return failed(reason);
    }
    if (!file.commit())
        return failed(file.errorString());
    return platform::ok();
}

} // namespace tools
