/*
 * Saves, completes, deletes and reschedules tasks, then reads back what is pending on the
 * user-notification centre. The centre is one object shared by the whole process, so it is emptied
 * around every test. The expected lists take 10:00 on 2 May 2024 as the present: an alert at 10:10
 * is scheduled, one at 9:59 is not. The rescheduling tests write tasks straight to the store and
 * plant a notification that belongs to no task, so a correct result needs both clearing and
 * scheduling.
 */
#include "ModelFixture.h"

#include "model/QMTask.h"
#include "model/TaskManager.h"
#include "platform/UserNotificationCenter.h"
#include "store/TaskValues.h"
#include "support/ScriptedAlerts.h"

#include <QCoreApplication>
#include <QTest>
#include <functional>

// The task services' local notifications, scheduled for real on the
// user-notification centre (no recorder) while there is no calendar access.
class TaskNotificationsTest : public ModelFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first. Only then is the shared notifier dropped and the
        // centre emptied, so a test starts with nothing pending.
        ModelFixture::SetUp();
        TaskLocalNotifications::setShared(nullptr);
        center().reset();
    }
    void TearDown() override
    {
        center().reset();
        ModelFixture::TearDown();
    }
    static UserNotificationCenter &center()
    {
        return UserNotificationCenter::defaultUserNotificationCenter();
    }

    // "title HH:mm" of every scheduled notification, sorted.
    static QStringList scheduled()
    {
        // The day is not part of the text: "Other 08:00" is due on 3 May, "Call 10:10" on 2 May.
        // Duplicates stay in the list, so a notification scheduled twice fails the comparison.
        // Sorting makes the result independent of the centre's order, which means expected lists
        // must be written in sorted order.
        QStringList list;
        for (const UserNotification &n : center().scheduledNotifications())
            list << n.subtitle + n.deliveryDate.toString(QStringLiteral(" HH:mm"));
        list.sort();
        return list;
    }
};

TEST_F(TaskNotificationsTest, TheScheduleFollowsTheTaskThroughItsSaves)
{
    // Another task's notification stays through all of it.
    QMTask other;
    other.setTitle("Other");
    other.setType(TaskType::ToDo);
    other.setDueDate(at(2024, 5, 3, 9));
    other.setAlert(at(2024, 5, 3, 8));
    ASSERT_TRUE(TaskManager::saveTaskTemp(other, true));

    QMTask call;
    call.setTitle("Call");
    call.setType(TaskType::ToDo);
    call.setDueDate(at(2024, 5, 2, 18));
    // A failed ASSERT inside a lambda leaves only the lambda, so the step loop still goes on to
    // compare the schedule.
    const auto save = [&] { ASSERT_TRUE(TaskManager::saveTaskTemp(call, true)); };

    struct Step {
        const char *what;
        std::function<void()> act;
        QStringList expected;
    };
    // The steps build on each other: all act on the same call task, and each starts from the
    // alerts and status the one before left behind. Moving or removing a step changes what the
    // later ones should expect.
    const std::vector<Step> steps = {
        {"new task with an alert in ten minutes",
         [&] {
             call.setAlert(at(2024, 5, 2, 10, 10));
             save();
         },
         {"Call 10:10", "Other 08:00"}},
        {"a second alert",
         [&] {
             call.setSecondAlert(at(2024, 5, 2, 17));
             save();
         },
         {"Call 10:10", "Call 17:00", "Other 08:00"}},
        {"alert moved",
         [&] {
             call.setAlert(at(2024, 5, 2, 11, 30));
             save();
         },
         {"Call 11:30", "Call 17:00", "Other 08:00"}},
        {"alerts removed",
         [&] {
             call.setAlert(QDateTime());
             call.setSecondAlert(QDateTime());
             save();
         },
         {"Other 08:00"}},
        {"an alert already past",
         [&] {
             // One minute before the present. The save itself must still succeed; just no
             // notification comes of it.
             call.setAlert(at(2024, 5, 2, 9, 59));
             save();
         },
         {"Other 08:00"}},
        {"alert back, then the task done",
         [&] {
             call.setAlert(at(2024, 5, 2, 12));
             save();
             // Shows that the 12:00 alert really was pending beside the other task's, so the
             // shorter list after Done is a removal and not an alert that was never scheduled.
             ASSERT_EQ(scheduled().size(), 2);
             call.setStatus(TaskStatus::Done);
             save();
         },
         {"Other 08:00"}},
        {"open again",
         [&] {
             // No alert is set here: the task kept its 12:00 alert while it was done, and
             // reopening alone brings the notification back.
             call.setStatus(TaskStatus::Open);
             save();
         },
         {"Call 12:00", "Other 08:00"}},
        {"task deleted",
         [&] {
             // The answer is in place before deleteTasks runs, so a question asked during the call
             // is answered with "Delete".
             ScriptedAlerts alerts;
             alerts.answer("Delete");
             TaskManager::deleteTasks({call.task()}, [] {});
         },
         {"Other 08:00"}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(scheduled(), step.expected);
    }
}

TEST_F(TaskNotificationsTest, WithCalendarAccessTheCalendarKeepsTheAlerts)
{
    // Must be set before the save. The task and its 10:10 alert match the first step of the test
    // above, where the notification was scheduled, so calendar access is what makes the list empty
    // here.
    calendar.access = true;
    QMTask call;
    call.setTitle("Call");
    call.setType(TaskType::ToDo);
    call.setDueDate(at(2024, 5, 2, 18));
    call.setAlert(at(2024, 5, 2, 10, 10));
    ASSERT_TRUE(TaskManager::saveTaskTemp(call, true));
    EXPECT_EQ(scheduled(), QStringList());
}

TEST_F(TaskNotificationsTest, RescheduleAllLeavesExactlyTheOpenTasksAlerts)
{
    // Writes the stored record directly instead of going through saveTaskTemp, leaving the
    // scheduling to rescheduleAll.
    const auto task = [&](const char *title, const QDateTime &alert, TaskStatus status) {
        EntityTask *t = storedTask(title, TaskType::ToDo, QDateTime(), at(2024, 5, 4));
        t->setAlert(alert);
        t->setStatus(status);
    };
    // Each of the other two differs from "Open" in one respect: "Done" has the same alert but a
    // finished status, "Past" is open but its alert was the day before the present.
    task("Open", at(2024, 5, 3, 9), TaskStatus::Open);
    task("Done", at(2024, 5, 3, 9), TaskStatus::Done);
    task("Past", at(2024, 5, 1, 9), TaskStatus::Open);
    ASSERT_TRUE(DBWorker::saveContext().ok());
    // Matches no stored task, so it disappears only if rescheduleAll also clears what was pending
    // before.
    UserNotification stale;
    stale.subtitle = QStringLiteral("Stale");
    stale.deliveryDate = at(2024, 5, 3, 7);
    center().scheduleNotification(stale);

    TaskLocalNotifications::rescheduleAll();
    EXPECT_EQ(scheduled(), QStringList{"Open 09:00"});
}

// The launch's reschedule, a task a part here: the same schedule as at once,
// whatever happens between its parts.
TEST_F(TaskNotificationsTest, RescheduleInStepsEndsAsTheWholeOneWhateverComesBetweenItsParts)
{
    // With no delay between parts, the run advances as fast as the event loop turns. The setting
    // is static and outlives the test, hence the return to StepMs at the end.
    TaskLocalNotifications::setStepMs(0);
    const auto withAlert = [&](const char *title, int hour) {
        EntityTask *t = storedTask(title, TaskType::ToDo, QDateTime(), at(2024, 5, 4));
        t->setAlert(at(2024, 5, 3, hour));
        return t;
    };
    struct Case {
        const char *what;
        // Runs after the first part; the schedule expected at the end.
        std::function<void(std::vector<EntityTask *> &)> between;
        QStringList expected;
    };
    const Case cases[] = {
        {"nothing", [](std::vector<EntityTask *> &) {}, {"A 09:00", "B 10:00", "C 11:00", "D 12:00"}},
        {"every task saved by hand meanwhile (scheduled once each)",
         [](std::vector<EntityTask *> &tasks) { TaskLocalNotifications::reschedule(tasks); },
         {"A 09:00", "B 10:00", "C 11:00", "D 12:00"}},
        {"a task deleted meanwhile",
         [&](std::vector<EntityTask *> &tasks) {
             // Task C, the 11:00 one. Its notification is removed while the record still exists,
             // then the record goes. The steps still to come must not bring C back.
             EntityTask *c = tasks[2];
             TaskLocalNotifications::removeNotifications(c);
             store()->deleteRecord(c);
             ASSERT_TRUE(DBWorker::saveContext().ok());
         },
         {"A 09:00", "B 10:00", "D 12:00"}},
        {"the whole reschedule meanwhile (ends the one in steps)",
         [](std::vector<EntityTask *> &) { TaskLocalNotifications::rescheduleAll(); },
         {"A 09:00", "B 10:00", "C 11:00", "D 12:00"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The store lasts for the whole test, so the previous case's tasks have to go before four
        // new ones are added.
        for (EntityTask *t : store()->all<EntityTask>().toVector())
            store()->deleteRecord(t);
        std::vector<EntityTask *> tasks{withAlert("A", 9), withAlert("B", 10), withAlert("C", 11),
                                        withAlert("D", 12)};
        ASSERT_TRUE(DBWorker::saveContext().ok());
        // Emptied after the tasks are stored, so the stale notification is the only thing pending
        // when the run begins.
        center().reset();
        UserNotification stale;
        stale.subtitle = QStringLiteral("Stale");
        stale.deliveryDate = at(2024, 5, 3, 7);
        center().scheduleNotification(stale);

        TaskLocalNotifications::rescheduleAllInSteps();
        // Nothing of it inside the call: the stale one is gone, the tasks wait.
        EXPECT_EQ(center().scheduledCount(), 0);
        // If the run were already over, the action in between would interrupt nothing and the case
        // would prove nothing.
        ASSERT_TRUE(TaskLocalNotifications::isReschedulingInSteps());
        // One pass of the event loop lets the first part run; the case's action then falls between
        // that part and the rest.
        QCoreApplication::processEvents();
        c.between(tasks);
        // The remaining parts need a running event loop, which qWaitFor provides, giving up after
        // five seconds.
        ASSERT_TRUE(QTest::qWaitFor([] { return !TaskLocalNotifications::isReschedulingInSteps(); }, 5000));
        EXPECT_EQ(scheduled(), c.expected);
    }
    TaskLocalNotifications::setStepMs(TaskLocalNotifications::StepMs);
}
