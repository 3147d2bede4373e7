#include "history/CommandLine.h"

#include <cerrno>

namespace history {

using platform::Error;

namespace {

Error wrong(const QString &text) { return Error{EINVAL, text}; }

} // namespace

platform::Result<int> recorderInterval(const QStringList &arguments)
{
    int interval = 30;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] != QLatin1String("--interval"))
            return wrong(QStringLiteral("unknown option \"%1\"; recording takes only --interval SECONDS").arg(arguments[i]));
        if (i + 1 == arguments.size())
            return wrong(QStringLiteral("--interval needs a number of seconds, from 1 to 3600"));
        bool whole = false;
        interval = arguments[++i].toInt(&whole);
        if (!whole || interval < 1 || interval > 3600)
            return wrong(QStringLiteral("--interval takes a whole number of seconds from 1 to 3600, not \"%1\"")
                             .arg(arguments[i]));
    }
    return interval;
}

platform::Result<QString> jsonInterface(const QStringList &arguments)
{
    QString name;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] != QLatin1String("--interface"))
            return wrong(QStringLiteral("unknown option \"%1\"; --json takes only --interface NAME").arg(arguments[i]));
        if (i + 1 == arguments.size() || arguments[i + 1].isEmpty())
            return wrong(QStringLiteral("--interface needs the name of a recorded interface"));
        name = arguments[++i];
    }
    return name;
}

} // namespace history
