/*
 * Turns a task's two alert times into notification records and cancels the ones already scheduled
 * for it. Both sides meet on one user-info key holding the task's database id, so building and
 * removing must keep using the same key and the same id source. Building just returns the records;
 * scheduling them is left to the caller.
 */
#include "store/EntityTask.h"

#include "platform/Clock.h"
#include "platform/UserNotificationCenter.h"
#include "store/DBWorker.h"

#include <QCoreApplication>

namespace
{
const QString kTaskIdKey = QStringLiteral("TASK_ID_KEY");

UserNotification notificationFor(const EntityTask *task, const QDateTime &when)
{
    UserNotification n;
    n.title = QCoreApplication::applicationName();
    n.subtitle = task->title();
    n.deliveryDate = when;
    n.deliveryTimeZone = QTimeZone::systemTimeZone();
    n.hasActionButton = true;
    n.userInfo.insert(kTaskIdKey, DBWorker::getIdFromObject(task));
    return n;
}
} // namespace

std::vector<UserNotification> EntityTask::newLocalNotification() const
{
    std::vector<UserNotification> list;
    const QDateTime now = Clock::now();
    // An unset alert is invalid and is dropped, a time equal to now is kept, so the list holds
    // zero to two records.
    for (const QDateTime &when : {alert(), secondAlert()})
        if (when.isValid() && when >= now)
            list.push_back(notificationFor(this, when));
    return list;
}

void EntityTask::removeNotifications() const
{
    const QString id = DBWorker::getIdFromObject(this);
    // Without an id there is nothing to match scheduled notifications by.
    if (id.isEmpty())
        return;
    UserNotificationCenter::defaultUserNotificationCenter().removeScheduledNotifications(kTaskIdKey, id);
}
