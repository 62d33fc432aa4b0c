#include "platform/TerminationSignals.h"
#include "shell/MainWindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmate"));
    QApplication::setOrganizationName(QStringLiteral("Quillmate"));
    QApplication::setDesktopFileName(QStringLiteral("quillmate"));
    // Closing the last window keeps the app running; it quits from its menu.
    QApplication::setQuitOnLastWindowClosed(false);

    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &app, &QApplication::quit);

    MainWindow window;
    window.show();
    return app.exec();
}
