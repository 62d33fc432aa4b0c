/*
 * Starts the desktop app: it sets the application's identity, yields to an instance already
 * running, installs the subsystems' hooks, then launches the delegate and enters the event loop.
 * The order counts: a second launch returns before any hook is installed, and the hooks and the
 * static factories are in place before launch().
 */
#include "calendar/CalendarViews.h"
#include "notes_search/SearchIndex.h"
#include "notes_search/SearchViewController.h"
#include "platform/TerminationSignals.h"
#include "shell/app/AppDelegate.h"
#include "shell/home/HomeTabViewController.h"
#include "shell/app/TaskTableWiring.h"
#include "tasks/lists/TabTaskViewController.h"
#include "shell/app/SingleInstance.h"
#include "platform/MakerInfo.h"
#include "shell/help/MenuHelp.h"
#include "shell/welcome/StartWindowController.h"
#include "tasks/TaskFilterItems.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmate"));
    QApplication::setOrganizationName(QStringLiteral("Quillmate"));
    QApplication::setDesktopFileName(QStringLiteral("quillmate"));
    QApplication::setApplicationVersion(QString::fromLatin1(MakerInfo::shortVersion));
    // Closing the last window keeps the app running; it ends by quitting.
    QApplication::setQuitOnLastWindowClosed(false);

    // A second launch shows the running app's window and ends.
    if (SingleInstance::askRunningInstanceToReopen())
        return 0;

    // The subsystems' hooks into the store, set before the first store access.
    SearchIndex::install();
    SearchViewController::install();
    HomeTabViewController::install();
    TaskTableWiring::install();
    TabTaskViewController::install();
    CalendarViews::install();
    TaskFilterItems::registerPickListLoaders();

    AppDelegate::startWindowFactory = [] { return new StartWindowController; };
    StartWindowController::openUserGuide = &MenuHelp::menuClickHelp;
    AppDelegate delegate;
    // Queued, because quit() has no effect before exec() runs: a request made during launch()
    // waits until the event loop can act on it.
    QObject::connect(&delegate, &AppDelegate::quitRequested, &app, &QApplication::quit, Qt::QueuedConnection);
    TerminationSignals termination;
    // A termination request takes the delegate's requestQuit() instead of ending the loop
    // directly, so the delegate has its say first.
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &delegate,
                     [&delegate] { delegate.requestQuit(); });
    delegate.listenForReopen();
    delegate.launch();
    return app.exec();
}
