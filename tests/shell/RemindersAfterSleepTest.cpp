#include "ShellFixture.h"

#include "app/AppWiring.h"
#include "calendar_sync/CalendarEvent.h"
#include "calendar_sync/InboundSyncRun.h"
#include "model/TaskLocalNotifications.h"
#include "platform/WallClockWatch.h"
#include "shell/app/AppDelegate.h"
#include "store/DBWorker.h"
#include "store/EntityTask.h"

#include <QTest>
#include <functional>
#include <memory>

// Without calendar access the app's own reminders ring. The machine sleeps
// and wakes: the wall clock jumps ahead, the monotonic one (the timers')
// does not. Each reminder due meanwhile is shown as soon as the app notices,
// once, whatever the app does next.
class RemindersAfterSleepTest : public ShellFixture
{
protected:
    struct Recorder : UserNotificationPresenter {
        QStringList *shown;
        explicit Recorder(QStringList *out) : shown(out) {}
        void present(const UserNotification &n, std::function<void(const QString &)>) override
        {
            shown->append(n.subtitle);
        }
    };

    void SetUp() override
    {
        ShellFixture::SetUp();
        center().setPresenter(std::make_unique<Recorder>(&shown));
    }
    void TearDown() override
    {
        delegate.reset();
        center().setPresenter(nullptr);
        center().setClockCheckMs(WallClockWatch::DefaultTickMs);
        center().reset();
        ShellFixture::TearDown();
    }
    static UserNotificationCenter &center()
    {
        return UserNotificationCenter::defaultUserNotificationCenter();
    }

    // A launch; with reminders to expect, once its first schedule (after
    // the window's first paint) holds them.
    void launch(int expected = 0)
    {
        AppWiring::installStoreHooks();
        delegate = std::make_unique<AppDelegate>();
        ASSERT_TRUE(delegate->launch());
        if (expected > 0)
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return center().scheduledCount() >= expected &&
                           !TaskLocalNotifications::isReschedulingInSteps();
                },
                20000));
        settle();
    }
    void settle()
    {
        ASSERT_TRUE(QTest::qWaitFor(
            [] {
                return !CalendarEvent::isReadingCalendars() && !InboundSyncRun::isRunning() &&
                       !TaskLocalNotifications::isReschedulingInSteps();
            },
            20000));
    }
    // The end of a run: the next launch is a new process, which finds the
    // store and what the centre remembers.
    void quit()
    {
        delegate.reset();
        StoreStacks::closeAll();
        center().reset();
    }
    QStringList scheduledTitles() const
    {
        QStringList titles;
        for (const UserNotification &n : center().scheduledNotifications())
            titles << n.subtitle;
        titles.sort();
        return titles;
    }
    EntityTask *taskWithAlert(const QString &title, const QDateTime &alert)
    {
        auto *t = store()->create<EntityTask>();
        t->setTitle(title);
        t->setDueDate(alert.addSecs(3600));
        t->setAlert(alert);
        EXPECT_TRUE(DBWorker::saveContext().ok());
        return t;
    }
    void inactiveAndActive()
    {
        delegate->applicationDidResignActive();
        delegate->applicationDidBecomeActive();
    }

    QStringList shown;
    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(RemindersAfterSleepTest, AReminderDueInASleepIsShownWhenTheAppNoticesOnce)
{
    launch();
    // The clock is compared often here: a slow machine still sees it.
    center().setClockCheckMs(200);
    struct Case {
        const char *looks;
        std::function<void(EntityTask *)> after; // right after the wake
    };
    const Case cases[] = {
        {"the clock watch, on its own", [](EntityTask *) {}},
        {"the app made inactive and active", [this](EntityTask *) { inactiveAndActive(); }},
        {"a reschedule of the task (its save, an Undo)",
         [](EntityTask *task) { TaskLocalNotifications::reschedule({task}); }},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.looks);
        shown.clear();
        const QString title = QStringLiteral("Call Bank %1").arg(++round);
        taskWithAlert(title, Clock::now().addSecs(120));
        taskWithAlert(title + QStringLiteral(" later"), Clock::now().addDays(1));
        inactiveAndActive(); // the alerts are scheduled
        ASSERT_TRUE(scheduledTitles().contains(title));

        Clock::setFixed(Clock::now().addSecs(2 * 3600));
        EntityTask *due = nullptr;
        for (EntityTask *t : store()->all<EntityTask>())
            if (t->title() == title)
                due = t;
        c.after(due);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 60000));
        EXPECT_EQ(shown, QStringList{title});

        // The user changes windows, and changes them again; the watch ticks on.
        inactiveAndActive();
        QTest::qWait(1000);
        inactiveAndActive();
        settle();
        EXPECT_EQ(shown, QStringList{title});
        EXPECT_FALSE(scheduledTitles().contains(title));
        EXPECT_TRUE(scheduledTitles().contains(title + QStringLiteral(" later")));
    }
}

// A reminder is shown once: a reschedule at its very instant, the clock set
// back, a relaunch, none brings it again.
TEST_F(RemindersAfterSleepTest, AReminderShownIsNotShownAgainByAReschedule)
{
    launch();
    const QDateTime at = Clock::now();
    taskWithAlert(QStringLiteral("Now"), at);
    delegate->applicationDidResignActive();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 20000));

    inactiveAndActive();
    EXPECT_EQ(center().scheduledCount(), 0);
    Clock::setFixed(at.addSecs(-3600));
    inactiveAndActive();
    EXPECT_EQ(center().scheduledCount(), 0);

    // Another task, ahead: the reschedules did run.
    taskWithAlert(QStringLiteral("Tomorrow"), at.addDays(1));
    quit();
    launch(1);
    EXPECT_EQ(scheduledTitles(), QStringList{QStringLiteral("Tomorrow")});
    inactiveAndActive();
    Clock::setFixed(at.addSecs(60));
    inactiveAndActive();
    QTest::qWait(200);
    EXPECT_EQ(shown, QStringList{QStringLiteral("Now")});
}

// What came due while the app did not run is not shown at the next launch:
// the launch schedules the alerts still ahead.
TEST_F(RemindersAfterSleepTest, AReminderDueWhileTheAppDidNotRunIsNotShownAtTheLaunch)
{
    launch();
    taskWithAlert(QStringLiteral("Missed"), Clock::now().addSecs(120));
    taskWithAlert(QStringLiteral("Ahead"), Clock::now().addSecs(4 * 3600));
    delegate->applicationDidResignActive();
    ASSERT_EQ(center().scheduledCount(), 2);
    quit();
    Clock::setFixed(Clock::now().addSecs(2 * 3600));

    launch(1);
    inactiveAndActive();
    QTest::qWait(200);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(scheduledTitles(), QStringList{QStringLiteral("Ahead")});
}
