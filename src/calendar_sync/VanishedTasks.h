#pragma once

#include "platform/objectstore/StoreUndoLog.h"

#include <QDateTime>
#include <QString>

struct Event;
class EntityTask;
class ObjectStore;

// What the user gave a task that the inbound sync deleted because its event
// went (another program took it out, or a file was cut short in a way no
// reading could tell): its category, project, company, delegate contact,
// priority and status. Kept in the task's own store, one text kept with its
// records per task (by its event's UID and day), written by the save that
// deletes the task: a quit or a kill right after it keeps them too. When
// the event comes back (the same UID on the same day), in this run or a
// later one, the task made for it is the task it was, with what the user
// gave it, as far as it still exists (a project deleted meanwhile stays
// deleted). Another store never sees them.
class VanishedTasks
{
public:
    // Before the sync deletes the task.
    static void noteDeleted(const EntityTask *task);
    // Gives t, made anew for event e, what the task deleted for e had; true
    // when there was one (it is let go of).
    static bool restoreInto(EntityTask *t, const Event &e);
    // Lets go of those whose day lies before `windowStart`, the sync
    // window's start: the sync never reads their events again.
    static void letGoOfBefore(ObjectStore *store, const QDateTime &windowStart);
    // Undo and Redo of a step that deleted such a task or made one anew:
    // what is kept is as the step found it, or left it.
    static void followReplay(const StoreUndoLog::Replay &replay);
    // At most this many are kept in a store; the oldest go first.
    static constexpr int MaxKept = 10000;
    // The names of the texts in the store begin so.
    static constexpr const char *KeptTextPrefix = "vanishedTask:";
};
