/*
 * Supplies the plain and grouped queries for later tasks, and makes a new task start out on the
 * following day.
 */
#include "tasks/lists/ScheduledViewController.h"

#include "model/QMDate.h"
#include "store/DBWorker.h"

void ScheduledViewController::reloadData()
{
    reloadGroupable([](const QVariantMap &filter) { return DBWorker::allScheduledTasks(filter); },
                    [](int mode) { return DBWorker::allScheduledTasksGrouped(mode); });
}

NewTaskPresets ScheduledViewController::newTaskPresets() const
{
    // The base presets carry the list type; only the dates are replaced, so that the task spans
    // the whole next day.
    NewTaskPresets presets = TabTaskViewController::newTaskPresets();
    const QDateTime day = QMDate::addDayWithDate(QMDate::date());
    presets.start = QMDate::getStartOfDay(day);
    presets.due = QMDate::getEndOfDay(day);
    return presets;
}
