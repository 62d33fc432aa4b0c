#pragma once

#include <QSet>
#include <functional>

class EntityTask;
class ObjectStore;

// "Save All Future Tasks" in a large store: after the series' event is
// written, its tasks are rebuilt from the calendar by an inbound pass, and
// a whole pass held the window for a hundred milliseconds and more. In the
// running app that pass runs in steps (InboundSyncRun, joined with any pass
// under way) and the rest of the save (what the series' tasks share, the
// window check, the writes waiting) follows once it is over, saved, and
// recorded as part of the save's Undo step. Elsewhere (tests, tools) and
// while Undo replays or a pass is stepping, the rest follows at once.
//
// The work under way is never left half done: a quit, a switch of the
// active store and Undo or Redo finish it first (finishNow), and the pass
// itself runs to its end at the app's quit (InboundSyncRun).
class SeriesSaveSteps
{
public:
    // The app's wiring: series saves in steps from now on.
    static void setEnabled(bool enabled);
    static bool isEnabled();
    // Rebuilds the series' tasks (the pass with the task and the series'
    // other tasks given: one the calendar no longer has goes, as at the
    // next activation) and then runs rest: at once, or in steps (see
    // above). rest must hold nothing that a later turn could not use (it
    // gets the task and what it noted).
    static void rebuildThen(EntityTask *task, const QSet<const EntityTask *> &series,
                            std::function<void()> rest);
    // A series save whose pass or rest has not run yet.
    static bool isUnderWay();
    // What is under way runs to its end now, saved (any pass it waits
    // behind too).
    static void finishNow();
    // A change the user is making now in the running app to store's
    // records (not Undo's replay, nor the calendar's own changes inside a
    // pass): what follows it in later turns of the loop may run there.
    static bool isUsersChangeInApp(const ObjectStore *store);

private:
    static bool inSteps(EntityTask *task);
};
