/*
 * Keeps each store's changes as groups of steps and replays them backwards or forwards. record()
 * puts a step into the newest group or the one m_into names; undo() replays the last group from
 * its end and moves it to m_redo, and redo() replays it from its start and moves it back. Both
 * apply the steps through the store's operations, collect what changed in a Replay and hand that
 * to the followers while m_replaying still stops recording. The logs and followers are
 * process-wide and have no locks, so they must be used from one thread.
 */
#include "platform/objectstore/StoreUndoLog.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <unordered_map>
#include <utility>

namespace
{

std::unordered_map<const ObjectStore *, std::unique_ptr<StoreUndoLog>> &logs()
{
    // Never destroyed: a store held in a static (the app's store stacks) is
    // closed at exit, after every function's statics made later are gone,
    // and asks for its log then.
    static auto *all = new std::unordered_map<const ObjectStore *, std::unique_ptr<StoreUndoLog>>;
    return *all;
}

// key serves only to compare owners; owner turns null once the object is destroyed, and owned
// tells that apart from a follower added without an owner.
struct Following {
    QByteArray name;
    const QObject *key = nullptr;
    bool owned = false;
    QPointer<QObject> owner;
    StoreUndoLog::Follower follower;
};

std::vector<Following> &followers()
{
    static auto *all = new std::vector<Following>;
    return *all;
}

// Every change asks for its store's log: the last one found answers first.
const ObjectStore *g_lastStore = nullptr;
// Good only while g_lastStore names its store; attach() and detach() clear that, as the log behind
// this pointer may be gone.
StoreUndoLog *g_lastLog = nullptr;

} // namespace

// Holds the groups a change dropped until Qt deletes it: after the events
// posted before it, the window's next frame among them.
class StoreUndoLog::DroppedGroups : public QEvent
{
public:
    explicit DroppedGroups(std::vector<Group> groups) : QEvent(QEvent::None), m_groups(std::move(groups)) {}

private:
    std::vector<Group> m_groups;
};

StoreUndoLog::StoreUndoLog(Operations operations) : m_ops(std::move(operations)) {}

StoreUndoLog *StoreUndoLog::of(const ObjectStore *store)
{
    // The test for null keeps a null store from matching the cleared g_lastStore.
    if (store && store == g_lastStore)
        return g_lastLog;
    const auto it = logs().find(store);
    if (it == logs().end())
        return nullptr;
    g_lastStore = store;
    g_lastLog = it->second.get();
    return g_lastLog;
}

void StoreUndoLog::attach(const ObjectStore *store, Operations operations)
{
    logs()[store].reset(new StoreUndoLog(std::move(operations)));
    g_lastStore = nullptr;
}

void StoreUndoLog::detach(const ObjectStore *store)
{
    logs().erase(store);
    g_lastStore = nullptr;
    g_lastLog = nullptr;
}

void StoreUndoLog::letGoLater(std::vector<Group> groups)
{
    if (groups.empty())
        return;
    // The steps of a large change hold thousands of values and file texts:
    // freeing them took a part of the change that dropped them (a delete
    // right after its Undo dropped that Undo's Redo).
    if (!QCoreApplication::instance())
        return;
    if (!m_turnEnd)
        m_turnEnd = std::make_unique<QObject>();
    // The event owns the groups from here. Its priority, one below low, puts it behind waiting
    // events of higher priority; if the log goes first, Qt removes the event with its receiver,
    // which frees the groups.
    QCoreApplication::postEvent(m_turnEnd.get(), new DroppedGroups(std::move(groups)),
                                int(Qt::LowEventPriority) - 1);
}

void StoreUndoLog::record(Step step)
{
    if (!m_redo.empty())
        letGoLater(std::exchange(m_redo, {}));
    // If the marked group is no longer in m_undo, the loop finds nothing and the step is recorded
    // as usual.
    if (m_into != 0)
        for (auto it = m_undo.rbegin(); it != m_undo.rend(); ++it)
            if (it->serial == m_into) {
                it->steps.push_back(std::move(step));
                return;
            }
    if (!m_groupOpen || m_undo.empty()) {
        m_undo.emplace_back().serial = ++m_serials;
        m_groupOpen = true;
        if (m_undo.size() > maxGroups) {
            std::vector<Group> oldest;
            while (m_undo.size() > maxGroups) {
                oldest.push_back(std::move(m_undo.front()));
                m_undo.pop_front();
            }
            letGoLater(std::move(oldest));
        }
        // The group ends with this turn of the event loop.
        if (QCoreApplication::instance()) {
            if (!m_turnEnd)
                m_turnEnd = std::make_unique<QObject>();
            // With m_turnEnd as its context, the timer does not fire once the log is destroyed.
            // Without an application the group stays open until closeGroup(), undo(), redo() or
            // removeAllActions().
            QTimer::singleShot(0, m_turnEnd.get(), [this] { m_groupOpen = false; });
        }
    }
    m_undo.back().steps.push_back(std::move(step));
}

void StoreUndoLog::recordSet(Record *r, int attr, Record::Value before, Record::Value after)
{
    if (isRecording())
        record({Step::Set, r, attr, nullptr, nullptr, 0, false, std::move(before), std::move(after)});
}

void StoreUndoLog::recordToOne(Record *r, int rel, Record *from, Record *to)
{
    if (isRecording())
        record({Step::ToOne, r, rel, from, to});
}

void StoreUndoLog::recordToMany(Record *r, int rel, Record *target, size_t position, bool enters)
{
    if (isRecording())
        record({Step::ToMany, r, rel, nullptr, target, position, enters});
}

void StoreUndoLog::recordInsert(Record *r)
{
    if (isRecording())
        record({Step::Insert, r});
}

void StoreUndoLog::recordDelete(Record *r)
{
    if (isRecording())
        record({Step::Delete, r});
}

void StoreUndoLog::recordOutside(std::shared_ptr<const Outside> change)
{
    if (isRecording() && change) {
        Step step{Step::Beside};
        step.outside = std::move(change);
        record(std::move(step));
    }
}

void StoreUndoLog::removeAllActions()
{
    // m_serials runs on, so a mark taken before the clearing matches no group made after it.
    m_undo.clear();
    m_redo.clear();
    m_groupOpen = false;
}

std::optional<Record::Value> StoreUndoLog::Replay::was(const Record *record, int attr) const
{
    const auto it = m_fieldAt.find({record, attr});
    if (it == m_fieldAt.end())
        return std::nullopt;
    return fields[it->second].was;
}

void StoreUndoLog::addFollower(const char *name, QObject *owner, Follower follower)
{
    Following f{QByteArray(name), owner, owner != nullptr, owner, std::move(follower)};
    // A new object can get the address of a destroyed owner, so an entry whose owner is gone does
    // not count as the same one; follow() removes it.
    for (Following &earlier : followers())
        if (earlier.name == f.name && earlier.key == f.key && (!earlier.owned || earlier.owner)) {
            earlier = std::move(f);
            return;
        }
    followers().push_back(std::move(f));
}

void StoreUndoLog::follow(const Replay &replay)
{
    // Still replaying: what the followers change is not recorded. A
    // follower added meanwhile waits for the next replay.
    std::erase_if(followers(), [](const Following &f) { return f.owned && !f.owner; });
    // A copy, since a follower may call addFollower(), which could move the list's elements during
    // the loop. The owner is tested again below because an earlier follower may have destroyed it.
    const std::vector<Following> now = followers();
    for (const Following &f : now)
        if ((!f.owned || f.owner) && f.follower)
            f.follower(replay);
}

bool StoreUndoLog::undo()
{
    closeGroup();
    if (m_undo.empty())
        return false;
    Group group = std::move(m_undo.back());
    m_undo.pop_back();
    Replay out;
    // isRecording() is false from here until the followers are done, so nothing they change can
    // start a group or drop what can be redone.
    m_replaying = true;
    // A record the group made is taken out with the fields it was given, as
    // any deleted record keeps its fields (a window that chose it names it
    // as it was); a redo brings it back with the same values.
    std::unordered_set<const Record *> made;
    for (const Step &step : group.steps)
        if (step.kind == Step::Insert)
            made.insert(step.record);
    out.m_seen.reserve(group.steps.size());
    retiring(true);
    // Backwards, so that a field set from 1 to 2 and then from 2 to 3 gets 2 and ends at 1; from
    // the front it would end at 2.
    for (auto it = group.steps.rbegin(); it != group.steps.rend(); ++it)
        if (it->kind != Step::Set || !made.contains(it->record))
            replay(*it, false, out);
    retiring(false);
    m_redo.push_back(std::move(group));
    follow(out);
    m_replaying = false;
    return true;
}

bool StoreUndoLog::redo()
{
    closeGroup();
    if (m_redo.empty())
        return false;
    Group group = std::move(m_redo.back());
    m_redo.pop_back();
    Replay out;
    out.undone = false;
    m_replaying = true;
    out.m_seen.reserve(group.steps.size());
    retiring(true);
    for (const Step &step : group.steps)
        replay(step, true, out);
    retiring(false);
    // No check against maxGroups: undo() and redo() only move groups between the two lists and a
    // new change empties m_redo, so together they never hold more than 100.
    m_undo.push_back(std::move(group));
    follow(out);
    m_replaying = false;
    return true;
}

bool StoreUndoLog::keepsAny(const std::function<bool(const Record *, int, const Record::Value &)> &test) const
{
    auto inGroup = [&test](const Group &group) {
        for (const Step &step : group.steps) {
            switch (step.kind) {
            case Step::Set:
                if (test(step.record, step.index, step.before) || test(step.record, step.index, step.after))
                    return true;
                break;
            case Step::Insert:
            case Step::Delete:
                if (test(step.record, -1, Record::Value()))
                    return true;
                break;
            default:
                break;
            }
        }
        return false;
    };
    return std::any_of(m_undo.begin(), m_undo.end(), inGroup) ||
           std::any_of(m_redo.begin(), m_redo.end(), inGroup);
}

void StoreUndoLog::retiring(bool begins)
{
    if (const auto &op = begins ? m_ops.beginRetiring : m_ops.endRetiring)
        op();
}

void StoreUndoLog::replay(const Step &step, bool forward, Replay &out)
{
    // Such a step names no record, so it must leave before records and m_seen are filled.
    if (step.kind == Step::Beside) {
        out.outside.push_back(step.outside);
        return;
    }
    if (out.m_seen.insert(step.record).second)
        out.records.push_back(step.record);
    // Only the first Set of a field in the replay gets an entry, so its value is the one before
    // the replay: undoing 1 to 2 to 3 notes 3, not the 2 set on the way.
    if (step.kind == Step::Set && m_ops.read &&
        out.m_fieldAt.emplace(std::pair<const Record *, int>(step.record, step.index), out.fields.size())
            .second)
        out.fields.push_back({step.record, step.index, m_ops.read(step.record, step.index)});

    switch (step.kind) {
    case Step::Insert:
        forward ? m_ops.revive(step.record) : m_ops.retire(step.record);
        break;
    case Step::Delete:
        forward ? m_ops.retire(step.record) : m_ops.revive(step.record);
        out.m_deletes.insert(step.record);
        break;
    case Step::Set:
        m_ops.assign(step.record, step.index, forward ? step.after : step.before);
        break;
    case Step::ToOne:
        m_ops.setToOne(step.record, step.index, forward ? step.to : step.from);
        break;
    case Step::ToMany:
        // The last argument tells whether target goes in: undoing an entry gives true == false, so
        // it is taken out; undoing a removal gives false == false, so it is put back.
        m_ops.editToMany(step.record, step.index, step.to, step.position, step.enters == forward);
        break;
    case Step::Beside:
        break;
    }
}
