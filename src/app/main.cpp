#include "app/AppWiring.h"
#include "app/RunEnd.h"
#include "calendar_sync/CalendarEvent.h"
#include "calendar_sync/InboundSyncRun.h"
#include "notes_search/SearchCache.h"
#include "platform/Clock.h"
#include "platform/HeapPolicy.h"
#include "platform/MakerInfo.h"
#include "platform/SessionBus.h"
#include "shell/app/AppDelegate.h"
#include "shell/app/LaunchProbe.h"
#include "shell/app/SingleInstance.h"
#include "store/DBWorker.h"
#include "store/SearchRowsRepair.h"
#include "store/StoreStacks.h"

#include <QApplication>
#include <memory>

int main(int argc, char *argv[])
{
    LaunchProbe::mark("main");
    HeapPolicy::applyForApp();
    Clock::pinSystemTimeZone();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmate"));
    QApplication::setOrganizationName(QStringLiteral("Quillmate"));
    QApplication::setDesktopFileName(QStringLiteral("quillmate"));
    QApplication::setApplicationVersion(QString::fromLatin1(MakerInfo::shortVersion));
    // Closing the last window keeps the app running; it ends by quitting.
    QApplication::setQuitOnLastWindowClosed(false);
    AppWiring::installAppearance();

    // A second launch shows the running app's window and ends.
    if (SingleInstance::askRunningInstanceToReopen())
        return 0;
    // Connected while the process is small and the window's thread busy
    // elsewhere; the main window's first widgets ask for it.
    SessionBus::connectAhead();

    // The launch reads the search texts, checks the search rows and runs
    // the calendar's pass beside the window: the probe's "settled" run ends
    // once they are over.
    LaunchProbe::installFromEnvironment([] {
        SearchCache *cache = SearchCache::of(DBWorker::store());
        return (!cache || (cache->ready() && !cache->catchingUp())) && !CalendarEvent::isReadingCalendars() &&
               !InboundSyncRun::isRunning() && !SearchRowsRepair::running(DBWorker::store());
    });
    // The search rows' check reads the whole file: once the window and its
    // first screen are up (the dashboard shows some 0.3 s after the store
    // is read), not beside them.
    SearchRowsRepair::setReadDelay(1500);
    // The search texts' and the list titles' copies are taken once the
    // window is set up: its first screen's 0.3 s delay runs meanwhile.
    StoreStacks::setPrepareDelay(0);
    // Every upward slot and screen, set before the first store access.
    AppWiring::install();
    auto delegate = std::make_unique<AppDelegate>();
    // Quitting ends the run; SIGTERM and SIGINT take the same road.
    delegate->endRunOnQuit();
    delegate->listenForTermination();
    delegate->listenForReopen();
    LaunchProbe::mark("app ready");
    // A store that cannot be opened was reported; the run ends in order.
    if (!delegate->launch())
        return 1;
    LaunchProbe::mark("launched");
    const int code = app.exec();
    delegate.reset(); // its windows first: they show the store's records
    return RunEnd::finish(code);
}
