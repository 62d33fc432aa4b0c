#pragma once

#include "shell/app/LocalNotification.h"

#include <QHash>
#include <QString>
#include <functional>
#include <vector>

class EntityTask;

// The store queries the shell counts and schedules with. The store's list
// queries set these when they are built (by sidebar title: "Inbox",
// "Today", ...); until then a list counts nothing. The other entries have
// plain defaults over the active store.
class ShellQueries
{
public:
    using TaskList = std::function<std::vector<EntityTask *>()>;

    // The tasks a sidebar list shows without filter and grouping.
    static inline QHash<QString, TaskList> listQueries;
    // Open tasks past their due time (the launcher badge).
    static inline std::function<int()> countStaleTasks;
    // Tasks with an alert, latest due first, hidden tasks left out.
    static inline TaskList tasksWithAlert;
    // The notifications of one task's alerts.
    static inline std::function<std::vector<LocalNotification>(EntityTask *)> newLocalNotifications;
    // Prepares tasks for the one-time calendar conversion (store gateway).
    static inline std::function<void()> handleBeforeAllCalendarsSync;

    static std::vector<EntityTask *> list(const QString &title);
    static int staleTaskCount();
    static std::vector<EntityTask *> allTasksWithAlert();
    static std::vector<LocalNotification> notificationsOf(EntityTask *task);
    // A task is overdue when it is open and its due time has passed; a ToDo
    // only from the calendar day after its due day.
    static bool isOverdue(const EntityTask *task);

    static void reset();
};
