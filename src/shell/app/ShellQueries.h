#pragma once

#include <QDateTime>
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
    // The number of tasks of every sidebar list (as list() returns them, by
    // title) and how many of Today's are overdue (isOverdue): the store
    // counts them in one pass without ordering; a replaced list is asked.
    struct ListCounts {
        QHash<QString, int> sizes;
        int todayOverdue = 0;
    };
    static ListCounts listCounts();
    // A task is overdue when it is open and its due time has passed; a ToDo
    // only from the calendar day after its due day.
    static bool isOverdue(const EntityTask *task);
    static bool isOverdue(const EntityTask *task, const QDateTime &now);

    static void reset();
};
