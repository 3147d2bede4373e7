// A small reparenting window manager (twm) on one display for one test, with a yellow title
// bar and a green border so its frame is easy to tell from the windows around it. It is
// ended when the object goes.
#pragma once

#include <QProcess>
#include <QTemporaryDir>

#include <string>

class WindowManagerProcess {
public:
    explicit WindowManagerProcess(const std::string &display);
    ~WindowManagerProcess();
    WindowManagerProcess(const WindowManagerProcess &) = delete;
    WindowManagerProcess &operator=(const WindowManagerProcess &) = delete;

    // Empty when it runs; otherwise why not.
    QString problem() const { return problem_; }

private:
    QTemporaryDir dir_;
    QProcess process_;
    QString problem_;
};
