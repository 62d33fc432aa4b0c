/*
 * Feeds the Today list a plain and a grouped query, and dates new tasks to today.
 */
#include "tasks/lists/TodayViewController.h"

#include "model/QMDate.h"
#include "store/DBWorker.h"

void TodayViewController::reloadData()
{
    reloadGroupable([](const QVariantMap &filter) { return DBWorker::allTodayTasks(filter); },
                    [](int mode) { return DBWorker::allTodayTasksGrouped(mode); });
}

NewTaskPresets TodayViewController::newTaskPresets() const
{
    NewTaskPresets presets = TabTaskViewController::newTaskPresets();
    // The clock is read once, so start and due share one day even at midnight.
    const QDateTime day = QMDate::date();
    presets.start = QMDate::getStartOfDay(day);
    presets.due = QMDate::getEndOfDay(day);
    return presets;
}
