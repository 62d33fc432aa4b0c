/*
 * Answers which tasks a sidebar list holds, how many there are, and whether a task is overdue.
 * list() and listCounts() both let a query in the shared static listQueries take the place of the
 * store's, so contents and counts agree while a replacement stands; reset() drops them all.
 */
#include "shell/app/ShellQueries.h"

#include "platform/Clock.h"
#include "store/DBWorker.h"
#include "store/EntityTask.h"
#include "store/TaskValues.h"

#include <algorithm>

std::vector<EntityTask *> ShellQueries::list(const QString &title)
{
    // An entry holding an empty function counts as no replacement, and the store's query is used.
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

ShellQueries::ListCounts ShellQueries::listCounts()
{
    const DBWorker::TaskListCounts n = DBWorker::countTaskLists();
    ListCounts out;
    out.sizes = {{QStringLiteral("Inbox"), n.inbox},           {QStringLiteral("Today"), n.today},
                 {QStringLiteral("Scheduled"), n.scheduled},   {QStringLiteral("Someday"), n.someday},
                 {QStringLiteral("Categories"), n.categories}, {QStringLiteral("Delegated"), n.delegated},
                 {QStringLiteral("Not Done"), n.notDone},      {QStringLiteral("Done"), n.done}};
    out.todayOverdue = n.todayOverdue;
    for (auto it = listQueries.constBegin(); it != listQueries.constEnd(); ++it) {
        // Skips empty functions as list() does, and titles the store does not count, so a
        // replacement never adds a key to sizes.
        if (!*it || !out.sizes.contains(it.key()))
            continue;
        const std::vector<EntityTask *> tasks = (*it)();
        out.sizes.insert(it.key(), int(tasks.size()));
        if (it.key() == QLatin1String("Today")) {
            // Read once, so that all tasks are judged against the same moment.
            const QDateTime now = Clock::now();
            out.todayOverdue = int(std::count_if(tasks.begin(), tasks.end(),
                                                 [&](const EntityTask *t) { return isOverdue(t, now); }));
        }
    }
    return out;
}

bool ShellQueries::isOverdue(const EntityTask *task)
{
    return isOverdue(task, Clock::now());
}

bool ShellQueries::isOverdue(const EntityTask *task, const QDateTime &now)
{
    if (!task || task->isDeleted() || task->status() == TaskStatus::Done ||
        task->isNull(EntityTask::Attr::dueDate))
        return false;
    const QDateTime due = task->dueDate();
    if (task->type() == TaskType::ToDo)
        return now.date() > due.date();
    return due < now;
}

void ShellQueries::reset()
{
    listQueries.clear();
}
