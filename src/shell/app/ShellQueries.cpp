#include "shell/app/ShellQueries.h"

#include "platform/Clock.h"
#include "store/DBWorker.h"
#include "store/EntityTask.h"
#include "store/TaskValues.h"

std::vector<EntityTask *> ShellQueries::list(const QString &title)
{
    if (auto it = listQueries.constFind(title); it != listQueries.constEnd() && *it)
        return (*it)();
    static const QHash<QString, TaskList> store{
        {QStringLiteral("Inbox"), [] { return DBWorker::allInboxTasks(); }},
        {QStringLiteral("Today"), [] { return DBWorker::allTodayTasks(); }},
        {QStringLiteral("Scheduled"), [] { return DBWorker::allScheduledTasks(); }},
        {QStringLiteral("Someday"), [] { return DBWorker::allSomedayTasks(); }},
        {QStringLiteral("Categories"), [] { return DBWorker::allTasksWithCategoryNoGroup(); }},
        {QStringLiteral("Delegated"), [] { return DBWorker::allTasksWithDelegatesNoGroup(); }},
        {QStringLiteral("Not Done"), [] { return DBWorker::allNotDoneTasks(); }},
        {QStringLiteral("Done"), [] { return DBWorker::allDoneTasksNoGroup(); }},
    };
    auto it = store.constFind(title);
    return it != store.constEnd() ? (*it)() : std::vector<EntityTask *>();
}

bool ShellQueries::isOverdue(const EntityTask *task)
{
    if (!task || task->isDeleted() || task->status() == TaskStatusDone ||
        task->isNull(EntityTask::Attr::dueDate))
        return false;
    const QDateTime now = Clock::now();
    const QDateTime due = task->dueDate();
    if (task->type() == TaskTypeToDo)
        return now.date() > due.date();
    return due < now;
}

void ShellQueries::reset()
{
    listQueries.clear();
}
