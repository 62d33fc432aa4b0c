#pragma once

#include "platform/objectstore/Record.h"

#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

class ObjectStore;

// The undo log of one object store: every change of its graph (a field, a
// link, an insert, a delete) is recorded as it happens, and the changes of
// one turn of the event loop form one group. undo() reverts the last group
// and redo() makes it again; neither saves. Opening, loading, closing or
// replacing the store and an outside import clear the log; a new change
// clears what could be redone.
//
//   StoreUndoLog *log = StoreUndoLog::of(store);
//   if (log && log->canUndo()) { log->undo(); store->save(); }
//
// The store attaches its log when it is made and gives it the operations
// that reach into the graph (taking a record out, bringing it back, setting
// a field or a link without recording).
//
// What lives beside the store (event files, reminders, photo files, sidebar
// rows, ...) follows every undo() and redo() through one list of followers:
// each is called once the group is replayed, with what the replay changed,
// before anything saves. A follower may change records to match what it did
// outside (a new event's link); that is the replay's own upkeep and is never
// recorded. A side effect of a change made by hand registers a follower here
// and so follows Undo and Redo too.
class StoreUndoLog
{
public:
    struct Operations {
        std::function<bool()> isOpen;
        // Takes a live record out of the graph (its links first); the next
        // save deletes its row.
        std::function<void(Record *)> retire;
        // Brings a retired record back with its fields and primary key; the
        // next save writes its row again.
        std::function<void(Record *)> revive;
        std::function<void(Record *, int attr, const Record::Value &)> assign;
        std::function<void(Record *, int rel, Record *target)> setToOne;
        // Puts target into (or takes it out of) a to-many set at position.
        std::function<void(Record *, int rel, Record *target, size_t position, bool enters)> editToMany;
        // The value of a field as it is now.
        std::function<Record::Value(Record *, int attr)> read;
        // Around each replay: the records it retires leave the indexes
        // together (ObjectStore::ManyDeletes).
        std::function<void()> beginRetiring;
        std::function<void()> endRetiring;
    };

    // A change made outside the store by the same step of the user (a file
    // written), kept in its group: the follower that knows it takes it back
    // at an undo and makes it again at a redo.
    struct Outside {
        virtual ~Outside() = default;
    };

    // What one undo() or redo() changed.
    struct Replay {
        bool undone = true; // false for a redo
        // Every record a step of the group names, once, in the order first
        // named; a record taken out is among them (isDeleted()).
        std::vector<Record *> records;
        struct Field {
            Record *record;
            int attr;
            Record::Value was; // before the replay
        };
        std::vector<Field> fields; // each field the replay set, once
        // The group's changes outside the store, in the replay's order (the
        // last made first, for an undo).
        std::vector<std::shared_ptr<const Outside>> outside;
        // What the field held before the replay; nullopt when the replay
        // did not set it.
        std::optional<Record::Value> was(const Record *record, int attr) const;
        bool touches(const Record *record) const { return m_seen.contains(record); }
        // Whether the replay took back (an undo) or made again (a redo) the
        // record's delete: a record the user deleted brought back, or
        // taken out again.
        bool replaysDeleteOf(const Record *record) const { return m_deletes.contains(record); }

    private:
        friend class StoreUndoLog;
        std::unordered_set<const Record *> m_seen;
        std::unordered_set<const Record *> m_deletes;
        std::map<std::pair<const Record *, int>, size_t> m_fieldAt;
    };
    using Follower = std::function<void(const Replay &)>;
    // Called after every undo() and redo() of any store while owner lives
    // (nullptr: for the whole run), in the order added. Added again under
    // the same name and owner, it takes the earlier one's place.
    static void addFollower(const char *name, QObject *owner, Follower follower);

    // The log of store; nullptr for none.
    static StoreUndoLog *of(const ObjectStore *store);
    static void attach(const ObjectStore *store, Operations operations);
    static void detach(const ObjectStore *store);

    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    bool undo();
    bool redo();
    void removeAllActions();
    // Ends the group being recorded: the next change starts a new one.
    void closeGroup() { m_groupOpen = false; }
    // While disabled (nested calls count) nothing is recorded: derived
    // upkeep that follows by itself, such as the did-save handlers'.
    void disableRegistration() { ++m_disabled; }
    void enableRegistration() { m_disabled = m_disabled > 0 ? m_disabled - 1 : 0; }
    bool isRecording() const { return m_disabled == 0 && !m_replaying && m_ops.isOpen && m_ops.isOpen(); }
    // Whether a kept step (to undo or to redo) satisfies the test: every
    // field value a step sets (before and after, attr its attribute) and
    // every record a step inserts or takes out (attr -1, value empty: its
    // own fields are what would come back).
    bool keepsAny(const std::function<bool(const Record *, int attr, const Record::Value &)> &test) const;
    // Records nothing of store's changes while it lives (changes that came
    // from outside, not the user's to undo); what was recorded before stays.
    class Pause
    {
    public:
        explicit Pause(const ObjectStore *store) : m_store(store)
        {
            if (StoreUndoLog *log = of(m_store))
                log->disableRegistration();
        }
        ~Pause()
        {
            // Looked up again: the store may have been closed meanwhile.
            if (StoreUndoLog *log = of(m_store))
                log->enableRegistration();
        }
        Pause(const Pause &) = delete;
        Pause &operator=(const Pause &) = delete;

    private:
        const ObjectStore *m_store;
    };
    // The group being recorded in this turn, 0 when none is open: the
    // mark of a change whose last part runs in a later turn (see Into).
    quint64 openGroup() const { return m_groupOpen && !m_undo.empty() ? m_undo.back().serial : 0; }
    // While one lives, what store's log records goes to the group marked
    // (openGroup), as its last steps, while that group is there to undo;
    // else as usual. A change whose last part runs in later turns of the
    // event loop (a series' save, once the calendar pass it waits for is
    // over) stays one step. Undo and Redo finish such parts first.
    class Into
    {
    public:
        Into(const ObjectStore *store, quint64 group) : m_store(store)
        {
            if (StoreUndoLog *log = of(m_store)) {
                m_before = log->m_into;
                log->m_into = group;
            }
        }
        ~Into()
        {
            // Looked up again: the store may have been closed meanwhile.
            if (StoreUndoLog *log = of(m_store))
                log->m_into = m_before;
        }
        Into(const Into &) = delete;
        Into &operator=(const Into &) = delete;

    private:
        const ObjectStore *m_store;
        quint64 m_before = 0;
    };
    // At most this many groups are kept; the oldest go first.
    static constexpr size_t maxGroups = 100;

    // What the store reports as its graph changes.
    void recordSet(Record *r, int attr, Record::Value before, Record::Value after);
    void recordToOne(Record *r, int rel, Record *from, Record *to);
    void recordToMany(Record *r, int rel, Record *target, size_t position, bool enters);
    void recordInsert(Record *r);
    void recordDelete(Record *r);
    // A change outside the store that belongs to the step being recorded;
    // while nothing is recorded (isRecording()), it is not kept either.
    void recordOutside(std::shared_ptr<const Outside> change);

private:
    struct Step {
        enum Kind : quint8 { Set, ToOne, ToMany, Insert, Delete, Beside } kind;
        Record *record = nullptr;
        int index = 0; // attribute or relationship
        Record *from = nullptr;
        Record *to = nullptr;
        size_t position = 0;
        bool enters = false;
        Record::Value before;
        Record::Value after;
        std::shared_ptr<const Outside> outside; // Beside
    };
    struct Group {
        std::vector<Step> steps;
        quint64 serial = 0; // never 0, never reused in the log's life
    };
    class DroppedGroups;

    explicit StoreUndoLog(Operations operations);
    void record(Step step);
    // Frees `groups` once the loop has gone on (at once without one).
    void letGoLater(std::vector<Group> groups);
    void replay(const Step &step, bool forward, Replay &out);
    void retiring(bool begins);
    void follow(const Replay &replay);

    Operations m_ops;
    std::deque<Group> m_undo;
    std::vector<Group> m_redo;
    bool m_groupOpen = false;
    bool m_replaying = false;
    int m_disabled = 0;
    quint64 m_serials = 0;              // groups started so far
    quint64 m_into = 0;                 // the group an Into sends the changes to
    std::unique_ptr<QObject> m_turnEnd; // closes the group after the turn
};
