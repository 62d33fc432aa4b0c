#pragma once

#include "platform/UpwardSlot.h"

#include <functional>

class EntityTask;

// Where the task services hand a task's alerts to the local notifications
// when there is no calendar access. The store's notification support plugs
// in here (remove: take the task's scheduled notifications off; schedule:
// add one per alert that is not yet past). Unset hooks do nothing.
class TaskLocalNotifications
{
public:
    static inline UpwardSlot<void(EntityTask *)> remove{"TaskLocalNotifications::remove"};
    static inline UpwardSlot<void(EntityTask *)> schedule{"TaskLocalNotifications::schedule"};

    static void removeNotifications(EntityTask *task)
    {
        if (remove)
            remove(task);
    }
    static void scheduleNotifications(EntityTask *task)
    {
        if (schedule)
            schedule(task);
    }
};
