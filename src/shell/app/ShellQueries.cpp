#include "shell/app/ShellQueries.h"

#include "platform/Clock.h"
#include "store/DBWorker.h"
#include "store/EntityTask.h"
#include "store/StoreStacks.h"

#include <algorithm>

std::vector<EntityTask *> ShellQueries::list(const QString &title)
{
    auto it = listQueries.constFind(title);
    return it != listQueries.constEnd() && *it ? (*it)() : std::vector<EntityTask *>();
}

bool ShellQueries::isOverdue(const EntityTask *task)
{
    if (!task || task->isDeleted() || task->status() == 3 || task->isNull(EntityTask::Attr::dueDate))
        return false;
    const QDateTime now = Clock::now();
    const QDateTime due = task->dueDate();
    if (task->type() == 0)
        return now.date() > due.date();
    return due < now;
}

int ShellQueries::staleTaskCount()
{
    if (countStaleTasks)
        return countStaleTasks();
    ObjectStore *store = StoreStacks::managedObjectContext();
    if (!store)
        return 0;
    int n = 0;
    for (EntityTask *t : store->all<EntityTask>())
        n += isOverdue(t) ? 1 : 0;
    return n;
}

std::vector<EntityTask *> ShellQueries::allTasksWithAlert()
{
    if (tasksWithAlert)
        return tasksWithAlert();
    std::vector<EntityTask *> tasks;
    if (ObjectStore *store = StoreStacks::managedObjectContext())
        for (EntityTask *t : store->all<EntityTask>())
            if (!t->isNull(EntityTask::Attr::alert))
                tasks.push_back(t);
    std::stable_sort(tasks.begin(), tasks.end(),
                     [](const EntityTask *a, const EntityTask *b) { return a->dueDate() > b->dueDate(); });
    return tasks;
}

std::vector<LocalNotification> ShellQueries::notificationsOf(EntityTask *task)
{
    if (!task)
        return {};
    if (newLocalNotifications)
        return newLocalNotifications(task);
    std::vector<LocalNotification> out;
    for (int attr : {int(EntityTask::Attr::alert), int(EntityTask::Attr::secondAlert)}) {
        if (task->isNull(attr))
            continue;
        LocalNotification n;
        n.title = task->title();
        n.deliveryDate = task->date(attr);
        n.userInfo.insert(QStringLiteral("TASK_ID_KEY"), DBWorker::getIdFromObject(task));
        out.push_back(n);
    }
    return out;
}

void ShellQueries::reset()
{
    listQueries.clear();
    countStaleTasks = nullptr;
    tasksWithAlert = nullptr;
    newLocalNotifications = nullptr;
    handleBeforeAllCalendarsSync = nullptr;
}
