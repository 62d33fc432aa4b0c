#pragma once

#include <functional>

class EntityTask;

// The calendar's door to the app's shared task selection. The wiring points
// the hooks at the shared selection; until then the calendar keeps the one
// task it selected itself and announces changes with "ChangeSelectedTask",
// as the shared selection does.
class CalendarSelection
{
public:
    struct Hooks {
        std::function<bool(const EntityTask *task)> contains;
        std::function<void(EntityTask *task)> add;
        std::function<void()> removeAll;
    };
    static Hooks &hooks();

    static bool containsTask(const EntityTask *task);
    // The task becomes the only selected one (none: nothing selected).
    static void selectOnly(EntityTask *task);
    static void removeAllTasks();
};
