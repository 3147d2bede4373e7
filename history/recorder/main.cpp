#include "history/RecorderProgram.h"
#include "platform/StandardOptions.h"

int main(int argc, char **argv)
{
    const QString program = QStringLiteral("statorra-recorder");
    if (const int answered = platform::answerStandardOption(argc, argv, "statorra-recorder",
                                                            qPrintable(history::recorderUsage(program)));
        answered >= 0)
        return answered;
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return history::runRecorder(program, arguments);
}
