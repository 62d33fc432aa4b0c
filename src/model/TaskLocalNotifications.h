#pragma once

#include "platform/objectstore/StoreUndoLog.h"

#include <vector>

class EntityTask;

// A task's alerts as local notifications, for when there is no calendar
// access: remove takes the task's scheduled notifications off the
// user-notification centre, schedule adds one per alert that is not yet
// past (EntityTask::newLocalNotification), none for a done task. Tests may
// put a recorder in place of the centre's scheduler. Each reschedule below
// first has the centre show what came due unseen (a sleep): a reminder is
// never dropped for being past, and one shown is not scheduled again.
class TaskLocalNotifications
{
public:
    virtual ~TaskLocalNotifications() = default;

    virtual void remove(EntityTask *task);
    virtual void schedule(EntityTask *task);

    // Through the scheduler in use; nothing for no task.
    static void removeNotifications(EntityTask *task);
    static void scheduleNotifications(EntityTask *task);
    // Afterwards the scheduled notifications are exactly those of the
    // active store's tasks with alerts (resigning active, a store switch).
    static void rescheduleAll();
    // The same, a part at a time between the window's events (the launch's:
    // a large store holds hundreds of thousands of reminders). A task saved
    // meanwhile keeps its own; rescheduleAll or another store ends it.
    static void rescheduleAllInSteps();
    static bool isReschedulingInSteps();
    // The longest part, in ms (tests: 0 takes one task a part).
    static constexpr int StepMs = 8;
    static void setStepMs(int ms);
    // Afterwards these tasks' scheduled notifications are those of their
    // alerts: none for a deleted, done or hidden task (a series saved for
    // all future occurrences, an Undo).
    static void reschedule(const std::vector<EntityTask *> &tasks);
    // Without calendar access an Undo or Redo reschedules the tasks it
    // changed, as their save by hand does.
    static void follow(const StoreUndoLog::Replay &replay);

    // The scheduler in use; nullptr restores the centre's. Not owned.
    static void setShared(TaskLocalNotifications *scheduler);
    static TaskLocalNotifications &shared();
};
