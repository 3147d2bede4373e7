#include "core/ProgramIdentity.h"
#include "history/CommandLine.h"
#include "history/HistoryReport.h"
#include "history/RecorderProgram.h"
#include "history/window/StatorraWindow.h"
#include "platform/StandardOptions.h"

#include <QApplication>
#include <QDateTime>
#include <QJsonDocument>

#include <cerrno>
#include <cstdio>

namespace {

const QString kProgram = QStringLiteral("statorra");

QString usage()
{
    return QStringLiteral("Usage: %1                    the traffic history window\n"
                          "       %1 --json [--interface NAME]\n"
                          "                                the same figures as JSON (bytes), for all\n"
                          "                                interfaces or for NAME\n"
                          "       %1 --record [--interval SECONDS]\n"
                          "                                record in the foreground, as the\n"
                          "                                statorra-recorder service does\n"
                          "The recording is $STATORRA_DB, by default %2.\n")
        .arg(kProgram, QLatin1String(history::kSystemDatabase));
}

int fail(const QString &text)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(kProgram), qPrintable(text));
    return 1;
}

int printJson(const QStringList &args)
{
    const platform::Result<QString> chosen = history::jsonInterface(args.mid(1));
    if (!chosen)
        return fail(chosen.error().message + QLatin1Char('\n') + usage());
    const QString name = *chosen;
    const QString path = history::databasePath();
    auto history = history::TrafficHistory::open(path);
    if (!history)
        return fail(history.error().code == ENOENT
                        ? StatorraWindow::notRecordingText(path)
                        : history.error().message);
    auto report = history::buildReport(**history, name, QDateTime::currentSecsSinceEpoch());
    if (!report)
        return fail(report.error().message);
    if (!name.isEmpty() && !report->interfaces.contains(name))
        return fail(QStringLiteral("no interface %1 in the recording; recorded: %2")
                        .arg(name, report->interfaces.join(QStringLiteral(", "))));
    std::fputs(QJsonDocument(history::reportJson(*report)).toJson(QJsonDocument::Indented).constData(), stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (const int answered = platform::answerStandardOption(argc, argv, "Statorra", qPrintable(usage())); answered >= 0)
        return answered;
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const QString first = args.value(1);
    if (first == QLatin1String("--json"))
        return printJson(args.mid(1));
    if (first == QLatin1String("--record"))
        return history::runRecorder(kProgram, args.mid(2), usage());
    if (!first.isEmpty())
        return fail(QStringLiteral("unknown option \"%1\"\n").arg(first) + usage());

    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return fail(QStringLiteral("no display; start it from a desktop session, or use --json"));

    QApplication app(argc, argv);
    core::identifyProgram({"Statorra", "Statorra", "statorra"});
    StatorraWindow window(history::databasePath());
    window.show();
    return app.exec();
}
