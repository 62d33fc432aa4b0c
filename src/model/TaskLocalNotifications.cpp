#include "model/TaskLocalNotifications.h"

#include "calendar_sync/CalendarEvent.h"
#include "platform/UserNotificationCenter.h"
#include "platform/objectstore/ObjectStore.h"
#include "store/DBWorker.h"
#include "store/EntityTask.h"
#include "store/TaskValues.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace
{
TaskLocalNotifications *&installed()
{
    static TaskLocalNotifications *scheduler = nullptr;
    return scheduler;
}

// The reschedule in steps under way: it walks the store's tasks a part at
// a time (gathering them all first held the window at a million tasks).
struct Stepped {
    quint64 run = 0; // ends a run whose number is older
    bool active = false;
    ObjectStore *store = nullptr;
    quint64 loadId = 0;
    size_t next = 0;
    int stepMs = TaskLocalNotifications::StepMs;
};

Stepped &stepped()
{
    static Stepped s;
    return s;
}

void endSteps()
{
    Stepped &s = stepped();
    ++s.run;
    s.active = false;
    s.next = 0;
}

void stepOn(quint64 run)
{
    Stepped &s = stepped();
    if (run != s.run || !s.active)
        return;
    // Another store, or this one loaded again: its records are not these.
    if (DBWorker::store() != s.store || !s.store || s.store->loadId() != s.loadId)
        return endSteps();
    QElapsedTimer part;
    part.start();
    // Tasks made meanwhile come last in the store's list (their saves
    // scheduled them; a second time changes nothing).
    const std::vector<Record *> &records = s.store->records(EntityTask::EntityIndex);
    do {
        std::vector<EntityTask *> withAlert;
        for (const size_t stop = std::min(records.size(), s.next + 64); s.next < stop; ++s.next) {
            auto *task = static_cast<EntityTask *>(records[s.next]);
            if (!task->isDeleted() && !task->isNull(EntityTask::Attr::alert))
                withAlert.push_back(task);
        }
        // Tasks of calendars not chosen remind of nothing.
        for (EntityTask *task : DBWorker::hideNotAccessTasksFromArray(withAlert)) {
            // A save meanwhile may have scheduled it already: never twice.
            TaskLocalNotifications::shared().remove(task);
            TaskLocalNotifications::shared().schedule(task);
        }
    } while (s.next < records.size() && part.elapsed() < s.stepMs);
    if (s.next >= records.size())
        return endSteps();
    QTimer::singleShot(0, QCoreApplication::instance(), [run] { stepOn(run); });
}
} // namespace

void TaskLocalNotifications::remove(EntityTask *task)
{
    // None scheduled (with calendar access the events' alarms remind): no
    // look-up for each of thousands of tasks deleted.
    if (UserNotificationCenter::defaultUserNotificationCenter().scheduledCount() > 0)
        task->removeNotifications();
}

void TaskLocalNotifications::schedule(EntityTask *task)
{
    // A done task reminds of nothing: with calendar access its event (and
    // so its alarms) goes too.
    if (task->status() == TaskStatus::Done)
        return;
    UserNotificationCenter &center = UserNotificationCenter::defaultUserNotificationCenter();
    for (const UserNotification &n : task->newLocalNotification())
        center.scheduleNotification(n);
}

void TaskLocalNotifications::removeNotifications(EntityTask *task)
{
    if (task)
        shared().remove(task);
}

void TaskLocalNotifications::scheduleNotifications(EntityTask *task)
{
    if (task)
        shared().schedule(task);
}

namespace
{
// A reminder that came due unseen (the machine slept) is shown before the
// schedule is made anew, which holds only alerts still ahead.
UserNotificationCenter &centerShowingWhatIsDue()
{
    UserNotificationCenter &center = UserNotificationCenter::defaultUserNotificationCenter();
    center.deliverDueNotifications();
    return center;
}
} // namespace

void TaskLocalNotifications::rescheduleAll()
{
    endSteps();
    centerShowingWhatIsDue().removeAllScheduledNotifications();
    for (EntityTask *task : DBWorker::getAllTasksWithAlert())
        shared().schedule(task);
}

void TaskLocalNotifications::rescheduleAllInSteps()
{
    endSteps();
    centerShowingWhatIsDue().removeAllScheduledNotifications();
    Stepped &s = stepped();
    s.store = DBWorker::store();
    if (!s.store || !QCoreApplication::instance())
        return;
    s.loadId = s.store->loadId();
    s.active = true;
    const quint64 run = s.run;
    QTimer::singleShot(0, QCoreApplication::instance(), [run] { stepOn(run); });
}

bool TaskLocalNotifications::isReschedulingInSteps()
{
    return stepped().active;
}

void TaskLocalNotifications::setStepMs(int ms)
{
    stepped().stepMs = ms;
}

void TaskLocalNotifications::reschedule(const std::vector<EntityTask *> &tasks)
{
    if (tasks.empty())
        return;
    centerShowingWhatIsDue();
    std::vector<EntityTask *> live;
    for (EntityTask *task : tasks) {
        if (!task)
            continue;
        shared().remove(task);
        if (!task->isDeleted())
            live.push_back(task);
    }
    // Tasks of calendars not chosen remind of nothing, as at rescheduleAll.
    for (EntityTask *task : DBWorker::hideNotAccessTasksFromArray(live))
        shared().schedule(task);
}

void TaskLocalNotifications::follow(const StoreUndoLog::Replay &replay)
{
    if (CalendarEvent::hasAccesToCalendar())
        return;
    std::vector<EntityTask *> tasks;
    for (Record *r : replay.records)
        if (r->entityIndex() == EntityTask::EntityIndex)
            tasks.push_back(static_cast<EntityTask *>(r));
    reschedule(tasks);
}

void TaskLocalNotifications::setShared(TaskLocalNotifications *scheduler)
{
    installed() = scheduler;
}

TaskLocalNotifications &TaskLocalNotifications::shared()
{
    static TaskLocalNotifications centre;
    return installed() ? *installed() : centre;
}
