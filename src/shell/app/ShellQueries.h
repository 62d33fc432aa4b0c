#pragma once

#include <QHash>
#include <QString>
#include <functional>
#include <vector>

class EntityTask;

// The store queries the shell counts and schedules with: the store
// gateway's, unless a test puts its own in place (by sidebar title for the
// task lists).
class ShellQueries
{
public:
    using TaskList = std::function<std::vector<EntityTask *>()>;

    // Replacements of the sidebar lists' queries, by title ("Inbox", ...).
    static inline QHash<QString, TaskList> listQueries;

    // The tasks a sidebar list shows without filter and grouping; nothing
    // for a title that is not a task list.
    static std::vector<EntityTask *> list(const QString &title);
    // A task is overdue when it is open and its due time has passed; a ToDo
    // only from the calendar day after its due day.
    static bool isOverdue(const EntityTask *task);

    static void reset();
};
