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
#include "support/ScriptedAlerts.h"
#include "task_editor/TaskDetailViewController.h"

#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

namespace
{
QDateTime at(int day)
{
    return QDateTime(QDate(2026, 3, day), QTime(9, 0));
}

QStringList overdueTitles(const HomeTabViewController *home)
{
    QStringList titles;
    for (const HomeRows::Row &row : home->overdueTaskData())
        if (EntityTask *t = HomeRows::task(row))
            titles << t->title();
    titles.sort();
    return titles;
}
} // namespace

TEST(DoneFollowers, HomeAndTheBadgesShowTheSavedTaskOnceEventsAreProcessed)
{
    StoreStacks::closeAll();
    QDir(FileManager::appFolderURL()).removeRecursively();
    QDir(VdirEventStore::defaultRoot()).removeRecursively();
    UserDefaults::standard().clear();
    CalendarEvent::reset();
    Clock::setFixed(QDateTime(QDate(2026, 3, 11), QTime(10, 0)));
    ScriptedAlerts alerts;
    AppWiring::install();
    {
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
        task(QStringLiteral("Old"), at(5));
        EntityTask *report = task(QStringLiteral("Report"), at(14));
        ASSERT_TRUE(DBWorker::saveContext().ok());

        ASSERT_TRUE(main->selectSidebarItem({QStringLiteral("Home"), nullptr}));
        HomeTabViewController *home = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                home = dynamic_cast<HomeTabViewController *>(main->listOnShow());
                return home && home->isVisible() && overdueTitles(home) == QStringList{"Old"};
            },
            5000));
        ASSERT_TRUE(QTest::qWaitFor([] { return DockBadge::badgeLabel() == QLatin1String("1"); }, 5000));
        EXPECT_EQ(main->sidebarModel().badge(QStringLiteral("Today")).left, 1);
        EXPECT_EQ(main->sidebarModel().badge(QStringLiteral("Today")).right, 2);

        auto *panel = dynamic_cast<TaskDetailViewController *>(ScreenHost::of(home)->showPanel(report, home));
        ASSERT_NE(panel, nullptr);
        QCoreApplication::processEvents();
        panel->clickButtonEdit();
        ASSERT_TRUE(panel->editing());
        panel->currentTask().setDueDate(at(10));
        panel->clickButtonEdit(); // Done
        ASSERT_FALSE(panel->editing());
        EXPECT_EQ(report->dueDate(), at(10));

        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return overdueTitles(home) == QStringList({"Old", "Report"});
            },
            5000));
        EXPECT_TRUE(QTest::qWaitFor([] { return DockBadge::badgeLabel() == QLatin1String("2"); }, 5000));
        EXPECT_EQ(main->sidebarModel().badge(QStringLiteral("Today")).left, 2);
        EXPECT_EQ(main->sidebarModel().badge(QStringLiteral("Today")).right, 2);
        EXPECT_TRUE(alerts.shown().empty());
    }
    StoreStacks::closeAll();
    CalendarEvent::reset();
    StoreHooks::reset();
    Clock::reset();
}
