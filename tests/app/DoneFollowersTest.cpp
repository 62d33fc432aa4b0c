// What a task panel's Done changes elsewhere in the window: Home's overdue
// list, the sidebar's counts and the launcher badge follow the save once the
// events after it are processed (they are counted after the save's own
// event, not inside it).
#include "app/AppWiring.h"
#include "calendar_sync/CalendarEvent.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "platform/calendar/VdirEventStore.h"
#include "shell/app/AppDelegate.h"
#include "shell/app/DockBadge.h"
#include "shell/home/HomeRows.h"
#include "shell/home/HomeTabViewController.h"
#include "shell/main_window/MainWindowController.h"
#include "shell/main_window/ScreenHost.h"
#include "store/DBWorker.h"
#include "store/EntityTask.h"
#include "store/FileManager.h"
#include "store/StoreHooks.h"
#include "store/StoreStacks.h"
#include "support/FailingVfs.h"
#include "support/ScriptedAlerts.h"
#include "task_editor/TaskDetailViewController.h"

#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

namespace
{
// Builds 09:00 on the given day of March 2026. Against the clock that startFresh fixes at 11 March
// 10:00, at(5) and at(10) are overdue, while at(14) is the Saturday of the same week.
QDateTime at(int day)
{
    return QDateTime(QDate(2026, 3, day), QTime(9, 0));
}

// Rows that carry no task are skipped. The titles are sorted so that a comparison does not depend
// on the order in which Home lists them.
QStringList overdueTitles(const HomeTabViewController *home)
{
    QStringList titles;
    for (const HomeRows::Row &row : home->overdueTaskData())
        if (EntityTask *t = HomeRows::task(row))
            titles << t->title();
    titles.sort();
    return titles;
}

bool weekHolds(const HomeTabViewController *home, const QString &title)
{
    for (const HomeRows::Row &row : home->weekEvetsData())
        if (EntityTask *t = HomeRows::task(row); t && t->title() == title)
            return true;
    return false;
}
// No store, calendar or settings left by a test before; Wednesday 11 March
// 2026, 10:00.
void startFresh()
{
    // The stacks are closed before their folders are removed, so that no open store still works on
    // files being deleted.
    StoreStacks::closeAll();
    QDir(FileManager::appFolderURL()).removeRecursively();
    QDir(VdirEventStore::defaultRoot()).removeRecursively();
    UserDefaults::standard().clear();
    CalendarEvent::reset();
    Clock::setFixed(QDateTime(QDate(2026, 3, 11), QTime(10, 0)));
}
} // namespace

TEST(DoneFollowers, HomeAndTheBadgesShowTheSavedTaskOnceEventsAreProcessed)
{
    startFresh();
    ScriptedAlerts alerts;
    AppWiring::install();
    {
        // The delegate lives in a block of its own so that it is gone before the stores are closed
        // and the shared hooks and clock are reset below.
        AppDelegate delegate;
        ASSERT_TRUE(delegate.launch());
        MainWindowController *main = delegate.mainWindow();
        ASSERT_NE(main, nullptr);
        ObjectStore *store = StoreStacks::managedObjectContext();
        const auto task = [&](const QString &title, const QDateTime &due) {
            auto *t = store->create<EntityTask>();
            t->setTitle(title);
            t->setType(TaskType::Appointment);
            t->setStartDate(at(1));
            t->setDueDate(due);
            return t;
        };
        // Old is due six days before the fixed now and starts out overdue. Report is due three
        // days after it, so it belongs to the week list until its date is moved.
        task(QStringLiteral("Old"), at(5));
        EntityTask *report = task(QStringLiteral("Report"), at(14));
        ASSERT_TRUE(DBWorker::saveContext().ok());

        ASSERT_TRUE(main->selectSidebarItem({QStringLiteral("Home"), nullptr}));
        HomeTabViewController *home = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // The wait runs the event loop and repeats this check for up to five seconds. The
                // pointer found by the last pass stays in `home`, and the ASSERT around the wait
                // keeps the rest of the test from using a null one.
                home = dynamic_cast<HomeTabViewController *>(main->listOnShow());
                return home && home->isVisible() && overdueTitles(home) == QStringList{"Old"};
            },
            5000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return weekHolds(home, QStringLiteral("Report")); }, 5000));
        ASSERT_TRUE(QTest::qWaitFor([] { return DockBadge::badgeLabel() == QLatin1String("1"); }, 5000));
        // Left agrees with the one overdue task and right with the two tasks made above. After the
        // edit left must become 2 while right stays 2, since a task changes its date and none is
        // added.
        EXPECT_EQ(main->sidebarModel().badge(QStringLiteral("Today")).left, 1);
        EXPECT_EQ(main->sidebarModel().badge(QStringLiteral("Today")).right, 2);

        auto *panel = dynamic_cast<TaskDetailViewController *>(ScreenHost::of(home)->showPanel(report, home));
        ASSERT_NE(panel, nullptr);
        QCoreApplication::processEvents();
        // The same button starts the edit and ends it, so the checks of editing() after each click
        // tell which of the two happened.
        panel->clickButtonEdit();
        ASSERT_TRUE(panel->editing());
        panel->currentTask().setDueDate(at(10));
        panel->clickButtonEdit(); // Done
        ASSERT_FALSE(panel->editing());
        // Checked without a wait: the record has its new date as soon as Done returns. The lists
        // and badges below do need the event loop.
        EXPECT_EQ(report->dueDate(), at(10));

        // Both blocks follow the save: Report leaves the week for the overdue list.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // Both conditions sit in one wait, so a moment when Report stands in both lists,
                // or in neither, does not pass.
                return overdueTitles(home) == QStringList({"Old", "Report"}) &&
                       !weekHolds(home, QStringLiteral("Report"));
            },
            5000));
        EXPECT_TRUE(QTest::qWaitFor([] { return DockBadge::badgeLabel() == QLatin1String("2"); }, 5000));
        EXPECT_EQ(main->sidebarModel().badge(QStringLiteral("Today")).left, 2);
        EXPECT_EQ(main->sidebarModel().badge(QStringLiteral("Today")).right, 2);
        EXPECT_TRUE(alerts.shown().empty());
    }
    // Stores, hooks and clock are shared by the whole process, so they are put back for the tests
    // that run after this one.
    StoreStacks::closeAll();
    CalendarEvent::reset();
    StoreHooks::reset();
    Clock::reset();
}

// The panel's Done does not wait for the disk; a sync of its save that then
// fails is told as a failed save once the events after it are processed,
// with nothing of the edit lost: the next save the disk takes keeps it.
TEST(DoneFollowers, ALogSyncThatFailsAfterDoneIsTold)
{
    startFresh();
    // Declared outside the delegate's block, so it is still there when the stores are closed and
    // reopened at the end.
    FailingVfs vfs;
    ScriptedAlerts alerts;
    AppWiring::install();
    {
        AppDelegate delegate;
        ASSERT_TRUE(delegate.launch());
        MainWindowController *main = delegate.mainWindow();
        ASSERT_NE(main, nullptr);
        ObjectStore *store = StoreStacks::managedObjectContext();
        auto *report = store->create<EntityTask>();
        report->setTitle(QStringLiteral("Report"));
        report->setType(TaskType::Appointment);
        report->setStartDate(at(1));
        report->setDueDate(at(14));
        ASSERT_TRUE(DBWorker::saveContext().ok());

        auto *panel = dynamic_cast<TaskDetailViewController *>(main->showPanel(report, main->listOnShow()));
        ASSERT_NE(panel, nullptr);
        QCoreApplication::processEvents();
        panel->clickButtonEdit();
        ASSERT_TRUE(panel->editing());
        panel->currentTask().setTitle(QStringLiteral("Report, sent"));
        // Switched on after the setup's save and just before Done, so that the sync of this edit
        // is the one that meets the failure.
        FailingVfs::setFailure(FailingVfs::SyncFails);
        panel->clickButtonEdit(); // Done
        ASSERT_FALSE(panel->editing());
        EXPECT_EQ(report->title(), QStringLiteral("Report, sent"));
        // Written: the store's thread syncs it, and that fails.
        EXPECT_TRUE(alerts.shown().empty());

        // The answer is queued before the wait, because the alert comes up inside the event loop
        // where the test cannot step in.
        alerts.answer(QStringLiteral("OK"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts.shown().empty(); }, 5000));
        ASSERT_EQ(alerts.shown().size(), 1);
        EXPECT_EQ(alerts.shown().first().title, QStringLiteral("Your changes could not be saved"));
        EXPECT_TRUE(alerts.shown().first().message.contains(QStringLiteral("Input/output error")))
            << alerts.shown().first().message.toStdString();
        // Gives a repeated alert 50 ms of event processing to turn up before the count is checked
        // again.
        QTest::qWait(50);
        EXPECT_EQ(alerts.shown().size(), 1); // told once

        FailingVfs::setFailure(FailingVfs::None);
        EXPECT_TRUE(DBWorker::saveContext().ok());

        // A quit right after Done waits for the sync and tells its failure
        // before asking whether to quit anyway.
        panel->clickButtonEdit();
        // There is no second click in this part: the quit itself has to end the edit, which is why
        // editing() is false after the call.
        ASSERT_TRUE(panel->editing());
        panel->currentTask().setTitle(QStringLiteral("Report, filed"));
        FailingVfs::setFailure(FailingVfs::SyncFails);
        // The answers are used in the order of the alerts: OK for the failed save, then Cancel for
        // the question about quitting, which gives TerminateCancel.
        alerts.answer(QStringLiteral("OK"));
        alerts.answer(QStringLiteral("Cancel"));
        EXPECT_EQ(delegate.applicationShouldTerminate(), AppDelegate::TerminateCancel);
        EXPECT_FALSE(panel->editing());
        // The list covers the whole test: the first title is from the failure told after Done, the
        // other two are from the quit.
        EXPECT_EQ(alerts.titles(),
                  (QStringList{"Your changes could not be saved", "Your changes could not be saved",
                               "Could not save changes while quitting. Quit anyway?"}));
        FailingVfs::setFailure(FailingVfs::None);
        // The failed sync left the title unsaved on disk, so this save has to succeed before the
        // reopened store can show it.
        EXPECT_TRUE(DBWorker::saveContext().ok());
    }
    StoreStacks::closeAll();
    // Opening the store again reads the titles from disk, so the check below does not rest on
    // records still held in memory.
    ObjectStore *reopened = StoreStacks::managedObjectContext();
    ASSERT_NE(reopened, nullptr);
    QStringList titles;
    for (EntityTask *t : reopened->all<EntityTask>())
        titles << t->title();
    EXPECT_TRUE(titles.contains(QStringLiteral("Report, filed"))) << titles.join(u',').toStdString();
    StoreStacks::closeAll();
    CalendarEvent::reset();
    StoreHooks::reset();
    Clock::reset();
}
