#include "model/TaskLocalNotifications.h"

#include "calendar_sync/CalendarEvent.h"
#include "platform/UserNotificationCenter.h"
#include "store/DBWorker.h"
#include "store/EntityTask.h"
#include "store/TaskValues.h"

namespace
{
TaskLocalNotifications *&installed()
{
    static TaskLocalNotifications *scheduler = nullptr;
    return scheduler;
}
} // namespace

void TaskLocalNotifications::remove(EntityTask *task)
{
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

void TaskLocalNotifications::rescheduleAll()
{
    UserNotificationCenter &center = UserNotificationCenter::defaultUserNotificationCenter();
    for (const UserNotification &n : center.scheduledNotifications())
        center.removeScheduledNotification(n);
    for (EntityTask *task : DBWorker::getAllTasksWithAlert())
        shared().schedule(task);
}

void TaskLocalNotifications::reschedule(const std::vector<EntityTask *> &tasks)
{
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
