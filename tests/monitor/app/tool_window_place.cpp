// Shows one tool window (the resolver, over a name service that answers nothing) on the display
// of the environment until its standard input closes: the test reads where the window manager
// put its frame.
#include "monitor/tools/FrmResolve.h"
#include "tests/fakes/FakeNameService.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    fakes::FakeNameService names;
    tools::FrmResolve window(names);
    window.show();
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char c;
        if (::read(STDIN_FILENO, &c, 1) <= 0)
            app.quit();
    });
    QTimer::singleShot(60000, &app, &QApplication::quit);
    return app.exec();
}
