#pragma once

#include <QString>

struct Event;
class EntityTask;

// What the user gave a task that the inbound sync deleted because its event
// went (another program took it out, or a file was cut short in a way no
// reading could tell): its category, project, company, delegate contact,
// priority and status, kept for the rest of the run. When the event comes
// back (the same UID on the same day) the task made for it is the task it
// was, with what the user gave it. Nothing is kept across a launch, or
// from one store to another.
class VanishedTasks
{
public:
    // Before the sync deletes the task.
    static void noteDeleted(const EntityTask *task);
    // Gives t, made anew for event e, what the task deleted for e had; true
    // when there was one (it is let go of).
    static bool restoreInto(EntityTask *t, const Event &e);
    static void forget();
    // At most this many are kept; the oldest go first.
    static constexpr int MaxKept = 10000;
};
