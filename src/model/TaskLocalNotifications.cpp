#include "model/TaskLocalNotifications.h"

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

void TaskLocalNotifications::setShared(TaskLocalNotifications *scheduler)
{
    installed() = scheduler;
}

TaskLocalNotifications &TaskLocalNotifications::shared()
{
    static TaskLocalNotifications centre;
    return installed() ? *installed() : centre;
}
