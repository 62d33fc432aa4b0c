/*
 * Finds the task that matches a calendar event by looking only at tasks due near the event's end.
 * Tasks that are not done and have an effective due date are grouped by due minute, each group a
 * chain of positions running through one shared array. A look-up walks the few chains around the
 * end, checks each task again in full, and keeps two candidates in one pass, since repeating and
 * single events choose differently. The index holds plain task pointers that look-ups dereference,
 * so the tasks must outlive it.
 */
#include "store/TaskByEventIndex.h"

#include "platform/objectstore/ObjectStore.h"
#include "store/DBWorker.h"
#include "store/EntityTask.h"
#include "store/TaskValues.h"

#include <tuple>

namespace
{
constexpr qint64 Minute = 60 * 1000;

// -1 ms and -60000 ms both give minute -1; plain division would put -1 ms in minute 0.
qint64 minuteOf(qint64 msecs)
{
    // Floor, also before 1970.
    return msecs >= 0 ? msecs / Minute : -((-msecs + Minute - 1) / Minute);
}
} // namespace

TaskByEventIndex::TaskByEventIndex(ObjectStore *store)
{
    if (!store)
        return;
    for (EntityTask *t : store->all<EntityTask>())
        add(t);
}

void TaskByEventIndex::reserve(size_t tasks)
{
    m_tasks.reserve(tasks);
    m_byMinute.reserve(qsizetype(tasks));
}

void TaskByEventIndex::add(EntityTask *t)
{
    if (t->isDeleted() || t->status() == TaskStatus::Done)
        return;
    const auto due = DBWorker::effectiveDueDate(t);
    if (!due)
        return;
    const auto at = qsizetype(m_tasks.size());
    // The -1 marks the chain's end, where the walk in find() stops.
    m_tasks.push_back({t, -1});
    Chain &chain = m_byMinute[minuteOf(*due)];
    if (chain.last < 0)
        chain.first = at;
    else
        m_tasks[size_t(chain.last)].next = at;
    chain.last = at;
}

EntityTask *TaskByEventIndex::find(const CalendarEventInfo &event, const QSet<const EntityTask *> &claimed,
                                   const QString &calendarText) const
{
    if (!event.startDate.isValid() || !event.endDate.isValid())
        return nullptr;
    const qint64 end = event.endDate.toMSecsSinceEpoch();
    const qint64 start = event.startDate.toMSecsSinceEpoch();
    // Without this, an event with no identifier would count as linked to tasks whose calendarID is
    // empty.
    const bool linkable = !event.externalIdentifier.isEmpty();
    // Linked to this event first, then of the event's own calendar.
    const auto rank = [&](const EntityTask *t) {
        const bool linked = linkable && t->text(EntityTask::Attr::calendarID) == event.externalIdentifier;
        const bool own =
            !calendarText.isEmpty() && t->textRef(EntityTask::Attr::typeCalendarID) == calendarText;
        // 0 is linked and own calendar, 1 linked only, 2 own calendar only, 3 neither.
        return (linked ? 0 : 2) + (own ? 0 : 1);
    };
    // The order the plain look-up walks its candidates in: rank, due date,
    // primary key.
    struct Key {
        int rank;
        qint64 due;
        qint64 pk;
        bool operator<(const Key &o) const { return std::tie(rank, due, pk) < std::tie(o.rank, o.due, o.pk); }
    };
    EntityTask *first = nullptr; // a repeating event's answer
    Key firstKey{};
    EntityTask *best = nullptr; // a single event's: the latest modified of the best rank
    Key bestKey{};
    qint64 latest = 0;
    // An end of 12:00:30 visits minutes 11:59, 12:00 and 12:01. That is coarser than the
    // one-minute limit: a task due 11:59:10 is met here but dropped below, being 80 seconds away.
    for (qint64 m = minuteOf(end - Minute); m <= minuteOf(end + Minute); ++m) {
        const auto bucket = m_byMinute.constFind(m);
        if (bucket == m_byMinute.constEnd())
            continue;
        for (qsizetype i = bucket->first; i >= 0; i = m_tasks[size_t(i)].next) {
            EntityTask *t = m_tasks[size_t(i)].task;
            // Tested again because a task may have been finished or deleted since add().
            if (t->isDeleted() || t->status() == TaskStatus::Done || claimed.contains(t))
                continue;
            // As the title index holds them: a task without a title is not
            // one with the empty title.
            const bool titled =
                !t->isNull(EntityTask::Attr::title) && t->textRef(EntityTask::Attr::title) == event.title;
            // A linked task still matches after its title was changed.
            if (!titled && !(linkable && t->text(EntityTask::Attr::calendarID) == event.externalIdentifier))
                continue;
            const auto due = DBWorker::effectiveDueDate(t);
            if (!due || *due < end - Minute || *due > end + Minute)
                continue;
            const auto taskStart = t->dateMSecs(EntityTask::Attr::startDate);
            // A task without a start date passes; one exactly a minute off does too.
            if (taskStart && (*taskStart < start - Minute || *taskStart > start + Minute))
                continue;
            const Key key{rank(t), *t->dateMSecs(EntityTask::Attr::dueDate), t->primaryKey()};
            // Comes before the modification date test, so a repeating event can get a task that
            // has no such date.
            if (!first || key < firstKey) {
                first = t;
                firstKey = key;
            }
            const auto modified = t->dateMSecs(EntityTask::Attr::lastModificationDate);
            if (!modified || *modified <= 0)
                continue;
            // Rank outweighs recency: rank 1 modified at 100 beats rank 2 modified at 900. Within
            // a rank the later change wins, and on a tie the smaller key, so chain order does not
            // matter.
            const bool better =
                !best || key.rank < bestKey.rank ||
                (key.rank == bestKey.rank && (*modified > latest || (*modified == latest && key < bestKey)));
            if (better) {
                best = t;
                bestKey = key;
                latest = *modified;
            }
        }
    }
    return event.hasRecurrenceRule ? first : best;
}
