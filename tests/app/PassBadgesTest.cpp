// The saves a calendar pass makes on its way count the sidebar's badges in
// an event of their own, once a turn of the event loop: once the pass is
// over, the badges show every task it made.
#include "app/AppWiring.h"
#include "calendar_sync/CalendarEvent.h"
#include "calendar_sync/InboundSyncRun.h"
#include "platform/UserDefaults.h"
#include "platform/calendar/VdirEventStore.h"
#include "shell/app/AppDelegate.h"
#include "shell/main_window/MainWindowController.h"
#include "store/DBWorker.h"
#include "store/EntityTask.h"
#include "store/FileManager.h"
#include "store/StoreHooks.h"
#include "store/StoreStacks.h"
#include "support/ScriptedAlerts.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

// Writes a calendar of one-off events to disk, launches the app on an emptied data folder and
// waits until the calendar pass is over. The store is then checked first, for one task per event,
// and the "Not Done" badge second, against a fresh fetch from that store. A failure therefore
// tells a pass that lost tasks from a badge that missed a save.
TEST(PassBadges, TheBadgesShowWhatThePassSavedOnItsWay)
{
    StoreStacks::closeAll();
    QDir(FileManager::appFolderURL()).removeRecursively();
    const QString root = VdirEventStore::defaultRoot();
    QDir(root).removeRecursively();
    QDir().mkpath(root + QStringLiteral("/work"));
    const auto write = [&](const QString &relative, const QByteArray &bytes) {
        // ASSERT_TRUE returns from the lambda alone, so a failed open is recorded and the test
        // runs on.
        QFile f(root + QLatin1Char('/') + relative);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(QStringLiteral("work/displayname"), "Work");
    // Enough events for several saves on the way, today and after.
    const int events = int(InboundSyncRun::SaveEvery) * 3 + 7;
    const QDate today = QDate::currentDate();
    for (int i = 0; i < events; ++i) {
        // Twenty days in turn: events 0 and 20 both fall today, event 19 nineteen days on.
        const QByteArray day = today.addDays(i % 20).toString(QStringLiteral("yyyyMMdd")).toLatin1();
        write(QStringLiteral("work/e%1.ics").arg(i),
              "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:e" +
                  QByteArray::number(i) + "\r\nSUMMARY:Event\r\nDTSTART:" + day + "T090000Z\r\nDTEND:" + day +
                  "T100000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    }
    // Must match the text written to displayname above.
    UserDefaults::standard().setValue(QStringLiteral("savedChooseCalendars"), QStringLiteral("Work"));
    CalendarEvent::reset();
    ScriptedAlerts alerts;
    AppWiring::install();
    {
        AppDelegate delegate;
        ASSERT_TRUE(delegate.launch());
        MainWindowController *main = delegate.mainWindow();
        ASSERT_NE(main, nullptr);
        ASSERT_TRUE(QTest::qWaitFor(
            [] { return !CalendarEvent::isReadingCalendars() && !InboundSyncRun::isRunning(); }, 30000));
        // The wait can end with the last save's count still queued; this delivers it before the
        // badge is read.
        QCoreApplication::processEvents();
        int linked = 0;
        // The UIDs written above are e0, e1 and so on, so the prefix leaves other tasks out.
        for (EntityTask *t : StoreStacks::managedObjectContext()->all<EntityTask>())
            linked += !t->isDeleted() && t->calendarID().startsWith(QLatin1Char('e'));
        EXPECT_EQ(linked, events);
        const int notDone = int(DBWorker::allNotDoneTasks().size());
        // Keeps the badge comparison from passing on two zeros.
        EXPECT_GE(notDone, events);
        EXPECT_EQ(main->sidebarModel().badge(QStringLiteral("Not Done")).right, notDone);
    }
    // The delegate ended with its block, before the stores close.
    StoreStacks::closeAll();
    CalendarEvent::reset();
    StoreHooks::reset();
}
