#pragma once

#include "platform/StepPacer.h"
#include "platform/UpwardSlot.h"

#include <QObject>
#include <QSet>
#include <functional>
#include <memory>
#include <vector>

class EntityTask;
class InboundSyncPass;

// The running app's full inbound sync, in steps on the event loop: each step
// runs at most SliceMs (less while the user types or clicks) and starts
// once the input waiting and what it painted have run (StepPacer), so the
// UI stays responsive while a large calendar (or a runaway series) is read. What the pass changed is saved
// when it is over, and on the way whenever SaveEvery records wait, in steps of their own. A pass that finds
// the records changed under it between two steps (the user edited, a task was saved) starts again from the
// calendars as they are then; after MaxRestarts each new start waits PauseMs first.
class InboundSyncRun : public QObject
{
    Q_OBJECT
public:
    // Starts a pass; while one is under way, one more follows it. then runs
    // once, after the pass that covers this request is over.
    static void start(std::function<void()> then);
    // A pass for a task's save (a series rebuilt from its calendar): only
    // the tasks given may be deleted for an event gone (InboundSyncPass).
    // Joined with the one under way or to follow as start() is; a whole
    // pass covers it. Unlike a whole pass it is not dropped at the quit:
    // it runs to its end there, and then with what waited for it. What it
    // changes goes to the save's Undo step, group (StoreUndoLog::openGroup),
    // so that Undo takes the series back whole.
    static void startFor(const QSet<const EntityTask *> &only, std::function<void()> then, quint64 group = 0);
    static bool isRunning();
    // Inside a step of the pass (its saves on the way, the save at its end).
    static bool isStepping();
    // The pass under way (and one asked to follow it) run to their end now.
    static void finishNow();

    static constexpr int SliceMs = 8;
    // The length of a step (tests: 0 takes one event or task a step).
    static void setSliceMs(int ms);
    // The length of a step now: shorter right after input (StepPacer::slice).
    static int sliceMs();
    static constexpr int MaxRestarts = 3;
    static constexpr int PauseMs = 1000;
    // What a pass changed is saved on the way in parts of at most about
    // this many records, each in a step of its own (InboundSyncPass::saveEvery):
    // a save of 150 with its search rows took 14-20 ms in a large store.
    // Fewer when a save costs more (InboundSyncPass::nextSavePart).
    static constexpr size_t SaveEvery = 60;
    // Tests: saves on the way after fewer records.
    static void setSaveEvery(size_t records);
    // Runs once a pass is over, before what waited for it: its last changes
    // are often saved in a step of its own, while it still runs, so what a
    // save counts once the pass is over (the app's badges) is counted here.
    static inline UpwardSlot<void()> passOver{"InboundSyncRun::passOver"};

private:
    InboundSyncRun();
    ~InboundSyncRun() override;
    static InboundSyncRun &shared();
    void request(const QSet<const EntityTask *> &only, std::function<void()> then, quint64 group);
    void begin();
    void step(bool toTheEnd);

    StepPacer m_pacer;
    std::unique_ptr<InboundSyncPass> m_pass;
    std::vector<std::function<void()>> m_then;      // of the pass under way
    std::vector<std::function<void()>> m_thenAgain; // of the one to follow
    bool m_again = false;
    // The tasks the pass under way (and the one to follow) may delete;
    // empty for a whole pass.
    QSet<const EntityTask *> m_only;
    // The Undo step of the save a pass for tasks belongs to (0: none).
    quint64 m_group = 0;
    quint64 m_groupAgain = 0;
    QSet<const EntityTask *> m_onlyAgain;
    // A task's save waits for the pass under way (for the one to follow):
    // it runs to its end at the quit.
    bool m_finishAtQuit = false;
    bool m_finishAgainAtQuit = false;
    bool m_stepping = false;
    int m_restarts = 0;
    int m_sliceMs = SliceMs;
    size_t m_saveEvery = SaveEvery;
};
