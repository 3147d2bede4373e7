#include "history/RecorderProgram.h"


#include <cstdio>

int main(int argc, char **argv)
{
    const QString program = QStringLiteral("statorra-recorder");
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"))) {
        std::fputs(qPrintable(history::recorderUsage(program)), stdout);
        return 0;
    }
    if (arguments.contains(QLatin1String("--version"))) {
        std::printf("%s %d.%d.%d\n", qPrintable(program), APP_VERSION_MAJOR, APP_VERSION_MINOR, APP_VERSION_PATCH);
        return 0;
    }
    return history::runRecorder(program, arguments);
}
