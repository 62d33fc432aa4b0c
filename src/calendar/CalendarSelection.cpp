/*
 * Reads and changes the task selection through the hooks once they are set, else through one local
 * pointer.
 */
#include "calendar/CalendarSelection.h"

#include "platform/NotificationCenter.h"

namespace
{
// Compared by address; nothing here dereferences or owns it.
const EntityTask *g_selected = nullptr;

void announce()
{
    NotificationCenter::defaultCenter().post(QStringLiteral("ChangeSelectedTask"));
}
} // namespace

CalendarSelection::Hooks &CalendarSelection::hooks()
{
    static Hooks h;
    return h;
}

bool CalendarSelection::containsTask(const EntityTask *task)
{
    if (hooks().contains)
        return task && hooks().contains(task);
    return task && task == g_selected;
}

void CalendarSelection::selectOnly(EntityTask *task)
{
    // Replacing needs both hooks, a clear and then an add; a null task stops after the clear.
    if (hooks().removeAll && hooks().add) {
        hooks().removeAll();
        if (task)
            hooks().add(task);
        return;
    }
    g_selected = task;
    announce();
}

void CalendarSelection::removeAllTasks()
{
    if (hooks().removeAll) {
        hooks().removeAll();
        return;
    }
    g_selected = nullptr;
    announce();
}
