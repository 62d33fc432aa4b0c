#pragma once

#include <QDeadlineTimer>
#include <memory>
#include <vector>

struct Event;
class EntityTask;
template <typename T> class QList;
template <typename T> class QSet;

// One inbound sync pass: the events of the chosen calendars inside the sync
// window made into tasks, and the tasks of events that went deleted. It runs
// in steps, each until a deadline, so the UI can run between them; the
// changes stay in the records (the caller saves them once at the end).
// Between two steps anything may have changed the records: a pass that finds
// them changed under it (isStale) is given up and started again, never
// continued on what it read before.
class InboundSyncPass
{
public:
    // With a task given, only that task is deleted if its event went.
    explicit InboundSyncPass(EntityTask *only = nullptr);
    // With tasks given, only those (none given: any, as above).
    explicit InboundSyncPass(const QSet<const EntityTask *> &only);
    ~InboundSyncPass();
    InboundSyncPass(const InboundSyncPass &) = delete;
    InboundSyncPass &operator=(const InboundSyncPass &) = delete;

    // While the pass runs in steps, what it changed so far is saved whenever
    // this many records wait for the save, in a step of its own (0, as
    // made: only the caller saves, once the pass is over). A pass cut short
    // then leaves less unsaved, and no save writes many records at once.
    // These saves hold only what the calendar files say (made again by the
    // next pass if lost): they do not wait for the disk on the UI thread
    // (ObjectStore::Durability::Soon); the pass is over once they are synced.
    void saveEvery(size_t records);
    // A save's cost grows with its records and with the store: each part
    // is sized from what the last one took in the thread's CPU time, to fit
    // SaveBudgetMs, at least MinSavePart records and at most saveEvery.
    static constexpr double SaveBudgetMs = 5;
    static constexpr size_t MinSavePart = 10;
    // The next part after a save of `records` that took `ms`.
    static size_t nextSavePart(size_t records, double ms, size_t most);

    // Runs on until the pass is over or the deadline has passed (looked at
    // between events); true once it is over.
    bool run(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    bool isOver() const;
    // Whether its first step ran (what it reads is read from then on).
    bool hasBegun() const;
    // Its saves are written and it waits for the disk to have them (their
    // sync on the store's thread): the pass is over once they are synced.
    bool waitsForDisk() const;
    // Whether the records or the calendars changed since the last step
    // through something else than this pass (never once the pass only lets
    // go of what it held).
    bool isStale() const;

    // The events in groups: a series' occurrences in one calendar together
    // (bounded as the sync takes them), every other event alone.
    static std::vector<std::vector<const Event *>> groupedEvents(const QList<Event> &all);

private:
    struct State;
    std::unique_ptr<State> d;
};
