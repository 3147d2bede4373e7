#include "tests/fade/WindowManagerProcess.h"

#include <QFile>
#include <QProcessEnvironment>

WindowManagerProcess::WindowManagerProcess(const std::string &display)
{
    // Xvfb has only its built-in fonts; "fixed" is always there.
    const QString config = dir_.filePath("twmrc");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        problem_ = "cannot write " + config;
        return;
    }
    file.write("TitleFont \"fixed\"\nResizeFont \"fixed\"\nMenuFont \"fixed\"\n"
               "IconFont \"fixed\"\nIconManagerFont \"fixed\"\n"
               "BorderWidth 4\nRandomPlacement\nNoGrabServer\n"
               "Color {\n  TitleBackground \"yellow\"\n  TitleForeground \"black\"\n"
               "  BorderColor \"green\"\n  BorderTileForeground \"green\"\n"
               "  BorderTileBackground \"green\"\n}\n");
    file.close();

    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QString::fromStdString(display));
    env.insert("LC_ALL", "C"); // one font charset, no warning for each missing one
    process_.setProcessEnvironment(env);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(QProcess::nullDevice());
    process_.start("twm", {"-f", config});
    if (!process_.waitForStarted(5000))
        problem_ = "cannot start twm (scripts/setup.sh installs it): " + process_.errorString();
}

WindowManagerProcess::~WindowManagerProcess()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}
