// The inbound sync pass in steps: see InboundSyncPass.h.

#include "calendar_sync/InboundSyncPass.h"

#include "store/EditedRecords.h"

#include "calendar_sync/CalendarEvent.h"
#include "calendar_sync/CalendarFileUndo.h"
#include "calendar_sync/CalendarReadErrors.h"
#include "calendar_sync/CalendarWritePending.h"
#include "calendar_sync/EventTaskDates.h"
#include "calendar_sync/VanishedTasks.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/calendar/EventStore.h"
#include "platform/objectstore/StoreUndoLog.h"
#include "recurrence/RecurrenceRuleConversion.h"
#include "store/CalendarSyncSettings.h"
#include "store/DBWorker.h"
#include "store/DayBounds.h"
#include "store/EditedRecords.h"
#include "store/EntityCategory.h"
#include "store/EntitySearchIndex.h"
#include "store/EntityTask.h"
#include "store/LinkedTaskScan.h"
#include "store/TaskByEventIndex.h"
#include "store/TaskValues.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <future>
#include <optional>
#include <system_error>

namespace
{
CalendarEventInfo infoOf(const Event &e)
{
    // Matched against the dates the copy gives a task, so a task found once
    // is found again on the next run.
    const EventTaskDates d = EventTaskDates::of(e);
    CalendarEventInfo info;
    info.title = e.title;
    info.externalIdentifier = e.externalIdentifier();
    info.startDate = d.start.isValid() ? d.start : d.due;
    info.endDate = d.due;
    info.hasRecurrenceRule = e.hasRecurrenceRules();
    return info;
}

qint64 threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// While a pass lets go of what it held, the deadline is looked at after so
// many links, groups or events.
constexpr int ReleaseLookEvery = 512;

// The run's look-up of tasks by link: visible linked tasks by start date.
class LinkIndex
{
public:
    // Room for this many links: grown as it is filled, a few tasks a step,
    // it would move everything it holds at once in one of the steps.
    void reserve(qsizetype links) { m_byLink.reserve(links); }
    void add(EntityTask *t) { m_byLink[t->calendarID()].push_back(t); }
    // The first unclaimed task with this link, one of the event's own
    // calendar first, and there one read from the event's own file (one UID
    // in several files: each file keeps its task).
    EntityTask *find(const QString &link, const QSet<const EntityTask *> &claimed, const QString &calendarText,
                     const QString &fileName) const
    {
        const auto it = m_byLink.constFind(link);
        if (it == m_byLink.constEnd())
            return nullptr;
        EntityTask *inCalendar = nullptr;
        EntityTask *other = nullptr;
        for (EntityTask *t : *it) {
            if (t->isDeleted() || claimed.contains(t))
                continue;
            if (t->textRef(EntityTask::Attr::typeCalendarID) == calendarText) {
                if (it->size() == 1 || t->eventFile() == fileName)
                    return t;
                if (!inCalendar)
                    inCalendar = t;
            }
            if (!other)
                other = t;
        }
        return inCalendar ? inCalendar : other;
    }
    // Lets go of a part of what it holds, until the deadline has passed
    // (looked at every few links); true once it holds nothing. Nothing is
    // added meanwhile: where it stands holds from one call to the next.
    bool release(QDeadlineTimer deadline)
    {
        if (!m_releasing)
            m_releasing = m_byLink.begin();
        for (int n = 1; *m_releasing != m_byLink.end(); ++n) {
            *m_releasing = m_byLink.erase(*m_releasing);
            if (n % ReleaseLookEvery == 0 && deadline.hasExpired())
                return false;
        }
        m_releasing.reset();
        m_released = true;
        return true;
    }
    bool releasedAll() const { return m_released; }

private:
    QHash<QString, std::vector<EntityTask *>> m_byLink;
    std::optional<QHash<QString, std::vector<EntityTask *>>::iterator> m_releasing;
    bool m_released = false; // its table's memory goes with it
};

// The rule's text per rule: every occurrence of a series shares its rule.
using RuleTexts = QHash<const SystemRecurrenceRule *, QString>;

void setRepeatFromEvent(EntityTask *task, const Event &e, RuleTexts &texts)
{
    if (!e.recurrenceRule) {
        task->setRepeat(QString());
        return;
    }
    auto text = texts.constFind(e.recurrenceRule.get());
    if (text == texts.constEnd())
        text =
            texts.insert(e.recurrenceRule.get(),
                         RecurrenceRuleConversion::stringForICalendar(*e.recurrenceRule).value_or(QString()));
    task->setRepeat(*text);
    // A rule without an end date leaves no end behind.
    const auto &end = e.recurrenceRule->recurrenceEnd();
    task->setEndRepeat(end && end->hasEndDate() ? end->endDate() : QDateTime());
}

// The grouping of getEventsGroupedCalendarIDfromAllEvents over the events
// where they are (pointers, never copies of the events), a slice at a time:
// a window of tens of thousands of events is too much for one step.
class EventGrouping
{
public:
    explicit EventGrouping(const QList<Event> &all)
        : m_all(all), m_limit(CalendarSyncSettings::calendarFrequencyDay()),
          m_endOfToday(DayBounds::endOfDay(Clock::now()))
    {
    }

    // Runs on until the groups are made or the deadline has passed (looked
    // at every few events); true once they are made.
    bool run(QDeadlineTimer deadline)
    {
        int sinceLook = 0;
        auto expired = [&] {
            if (++sinceLook < LookEvery)
                return false;
            sinceLook = 0;
            return deadline.hasExpired();
        };
        // The events of one external identifier in one calendar together,
        // in the order they came.
        for (; m_next < m_all.size(); ++m_next) {
            if (expired())
                return false;
            const Event &e = m_all.at(m_next);
            std::pair<QString, QString> key(e.uid, e.calendarIdentifier);
            const auto it = m_seriesOf.constFind(key);
            if (it != m_seriesOf.constEnd()) {
                m_series[*it].push_back(&e);
            } else {
                m_seriesOf.insert(std::move(key), m_series.size());
                m_series.push_back({&e});
            }
        }
        // By external identifier, then calendar: one series in two calendars
        // makes two whole groups, each kept to the limit (by start alone their
        // occurrences would alternate into groups of one).
        if (!m_ordered) {
            // Sorted on another thread: thousands of identifiers compared
            // held a step of the window's past a frame. The steps meanwhile
            // return at once.
            if (!m_sorting.valid()) {
                m_seriesOf.clear();
                std::vector<std::pair<QString, QString>> keys;
                keys.reserve(m_series.size());
                for (const std::vector<const Event *> &events : m_series)
                    keys.emplace_back(events.front()->uid, events.front()->calendarIdentifier);
                try {
                    m_sorting = std::async(std::launch::async, &EventGrouping::order, std::move(keys));
                } catch (const std::system_error &) {
                    m_order = order(std::move(keys));
                    m_ordered = true;
                }
            }
            if (!m_ordered) {
                if (deadline.isForever())
                    m_sorting.wait();
                else if (m_sorting.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                    return false;
                m_order = m_sorting.get();
                m_ordered = true;
            }
            if (deadline.hasExpired())
                return false;
        }
        for (bool first = true; m_nextSeries < m_order.size(); ++m_nextSeries, first = false) {
            if (!first && deadline.hasExpired())
                return false;
            addGroups(m_series[m_order[m_nextSeries]]);
            m_series[m_order[m_nextSeries]] = {};
        }
        return true;
    }

    std::vector<std::vector<const Event *>> takeGroups() { return std::move(m_groups); }

private:
    static constexpr int LookEvery = 64;

    // The places of the keys by identifier, then calendar.
    static std::vector<size_t> order(std::vector<std::pair<QString, QString>> keys)
    {
        std::vector<size_t> out(keys.size());
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = i;
        std::sort(out.begin(), out.end(), [&keys](size_t a, size_t b) {
            const int c = keys[a].first.compare(keys[b].first);
            if (c != 0)
                return c < 0;
            return keys[a].second < keys[b].second;
        });
        return out;
    }

    bool isFuture(const Event *e) const { return e->hasRecurrenceRules() && e->start > m_endOfToday; }

    // One identifier's events in one calendar, by start.
    void addGroups(std::vector<const Event *> &events)
    {
        if (!std::is_sorted(events.begin(), events.end(),
                            [](const Event *a, const Event *b) { return a->start < b->start; }))
            std::stable_sort(events.begin(), events.end(),
                             [](const Event *a, const Event *b) { return a->start < b->start; });
        // A repeating series, whether or not its rule can be shown here
        // (every second, every minute), keeps its latest MaxPastOccurrences
        // instances up to today and its first `limit` later ones: a runaway
        // rule would otherwise make a task of every instance in the window.
        const size_t past =
            size_t(std::partition_point(events.begin(), events.end(),
                                        [this](const Event *e) { return e->start <= m_endOfToday; }) -
                   events.begin());
        const bool series = events.size() > 1 && std::any_of(events.begin(), events.end(),
                                                             [](const Event *e) { return e->repeats; });
        size_t keepFrom = 0;
        size_t keepTo = events.size();
        if (series) {
            if (past > size_t(CalendarEvent::MaxPastOccurrences))
                keepFrom = past - size_t(CalendarEvent::MaxPastOccurrences);
            keepTo = std::min(events.size(), past + size_t(std::max<qint64>(m_limit, 0)));
        }
        if (keepFrom != 0 || keepTo != events.size()) {
            // Once per series and file in a run of the program, not at every sync.
            static QSet<QString> told;
            const Event *first = events.front();
            const QString where = first->storedCalendarIdentifier + QLatin1Char('/') + first->fileName;
            const QString key = first->uid + QLatin1Char('\n') + where;
            if (!told.contains(key)) {
                told.insert(key);
                Log::line(QStringLiteral("calendar sync: series %@ in %@ has %@ instances in the window; %@ "
                                         "become tasks"),
                          first->uid, where, qint64(events.size()), qint64(keepTo - keepFrom));
            }
        }
        // The occurrences of a series in one group, up to `limit` later ones;
        // an instance that does not repeat stands alone.
        qint64 future = 0;
        for (size_t i = keepFrom; i < keepTo; ++i) {
            const Event *e = events[i];
            if (i > keepFrom && e->hasRecurrenceRules() && events[i - 1]->hasRecurrenceRules()) {
                if (future < m_limit) {
                    m_groups.back().push_back(e);
                    future += isFuture(e) ? 1 : 0;
                }
                continue;
            }
            m_groups.push_back({e});
            future = isFuture(e) ? 1 : 0;
        }
    }

    const QList<Event> &m_all;
    const qint64 m_limit;
    const QDateTime m_endOfToday;
    qsizetype m_next = 0;
    QHash<std::pair<QString, QString>, size_t> m_seriesOf;
    std::vector<std::vector<const Event *>> m_series;
    bool m_ordered = false;
    std::future<std::vector<size_t>> m_sorting; // waited for when dropped
    std::vector<size_t> m_order;
    size_t m_nextSeries = 0;
    std::vector<std::vector<const Event *>> m_groups;
};

} // namespace

std::vector<std::vector<const Event *>> InboundSyncPass::groupedEvents(const QList<Event> &all)
{
    EventGrouping grouping(all);
    grouping.run(QDeadlineTimer(QDeadlineTimer::Forever));
    return grouping.takeGroups();
}

// ---------------------------------------------------------------- the pass

struct InboundSyncPass::State {
    enum class Phase {
        Start,
        Refresh,
        Retry,
        Records,
        Expand,
        Index,
        Group,
        Match,
        Delete,
        Remove,
        Release,
        Sync, // the saves on the way synced to the disk
        Over
    };
    Phase phase = Phase::Start;
    // The tasks a deleted event may take with it; none given: any.
    QSet<const EntityTask *> only;

    // What the records and the calendars were after the last step.
    ObjectStore *store = nullptr;
    quint64 changeCount = 0;
    quint64 loadId = 0;
    std::shared_ptr<EventStore> events;

    QString retriedUpTo; // the write marks tried so far
    QSet<const EntityTask *> pending;
    // The UIDs whose files wait for Undo or Redo to put them back.
    QSet<QString> heldLinks;
    // The linked tasks whose edits wait to be written, by link, each with
    // the day of the occurrence its event stands for.
    struct Waiting {
        EntityTask *task;
        QDate day;
    };
    QHash<QString, std::vector<Waiting>> waitingByLink;
    std::vector<EntityTask *> linked;
    std::optional<LinkedTaskScan> linkedScan; // read a slice at a time
    QSet<EntityTask *> unmatched;
    QList<SystemCalendar> chosen;
    QList<Event> windowEvents;
    QHash<QString, SystemCalendar> calendarById;
    std::unique_ptr<LinkIndex> links;
    std::unique_ptr<TaskByEventIndex> byEvent;
    // Where the indexes stand: in linked, in the store's tasks.
    size_t nextIndexedLink = 0;
    size_t nextIndexedTask = 0;
    // A series' new occurrence takes its fields from a task of its title:
    // the store's look-up by title is made a part at a time beforehand.
    bool byTitleWanted = false;
    bool byTitleBegun = false;
    std::unique_ptr<EventGrouping> grouping;
    QSet<const EntityTask *> claimed;
    QDateTime now;
    QDateTime horizon;
    RuleTexts ruleTexts; // the events keep their rules alive meanwhile
    std::vector<std::vector<const Event *>> groups;
    size_t nextGroup = 0;
    size_t nextOccurrence = 0; // in a series' group

    // The deletion phase.
    QDateTime windowStart;
    QDateTime windowEnd;
    QHash<QString, QList<const SystemCalendar *>> unreadable;
    QSet<QString> chosenTexts;
    size_t nextLinked = 0;
    std::vector<EntityTask *> doomed;
    size_t nextDoomed = 0;

    // Saves on the way (saveEvery): none once one failed. The tasks made,
    // synced or deleted since the last one.
    size_t saveEvery = 0;
    // Changes not the pass's were pending when it started (the user's, not
    // saved yet): the next save waits for the disk as any save does.
    bool othersPending = false;
    std::optional<ObjectStore::RowsWithoutRecords> searchRowsInFile;
    size_t part = 0; // the next part, sized from the last save's cost
    size_t touched = 0;
    // The last save came back postponed: the step goes on working, the
    // next one saves.
    bool savePostponed = false;
    bool saveDue() const { return saveEvery > 0 && touched >= part && !savePostponed; }
    // A step's work ends once a part is due, or while its save is postponed
    // once a second part has come: what it makes meanwhile is saved at once
    // by a later step (a whole slice's, a thousand tasks, took 15 ms).
    bool partsDone() const { return saveEvery > 0 && touched >= (savePostponed ? 2 * part : part); }
    void save();

    void start();
    void refreshStep(QDeadlineTimer deadline);
    // The linked tasks and the chosen calendars, once the writes waiting
    // were tried: the store's tasks are read a slice at a time.
    void readRecords(QDeadlineTimer deadline);
    // The series of the chosen calendars expanded a few files a step, then
    // the events taken and grouped.
    void expandStep(QDeadlineTimer deadline);
    // The look-ups by link and by due date, a few tasks a step, then the
    // store's by title; false when the rest is left to the next step.
    // stepStart: nothing was done in this step before.
    bool indexStep(QDeadlineTimer deadline, bool stepStart);
    void matchStep();
    void matchSingle(const Event &first);
    // The task whose edit waits to be written for this event (a series'
    // occurrence: the one of its day), claimed; false when there is none.
    bool claimWaiting(const Event &e, bool single);
    // False once the series has made its tasks up to the horizon.
    bool matchOccurrence(const Event &e);
    void startDeletion();
    void considerDeletion(EntityTask *t);
    // What the pass held let go of a part at a time, the last changes saved
    // in a step of their own (with saves on the way): a large store's
    // look-ups and a window of tens of thousands of events freed at once,
    // then saved with what the caller's save runs, held the last step for
    // twenty milliseconds and more. True once all is let go of.
    // A large table is freed only at the start of a step (stepStart).
    bool releaseStep(QDeadlineTimer deadline, bool stepStart);

    QString textOf(const Event &e) const
    {
        const auto it = calendarById.constFind(e.calendarIdentifier);
        return it == calendarById.constEnd() ? QString() : CalendarEvent::identifierOfCalendar(*it);
    }
    void claim(EntityTask *t)
    {
        ++touched;
        claimed.insert(t);
        unmatched.remove(t);
    }
    EntityTask *newTask(const Event &e)
    {
        auto *t = store->create<EntityTask>();
        const auto it = calendarById.constFind(e.calendarIdentifier);
        if (it != calendarById.constEnd() && it->allowsContentModifications)
            if (EntityCategory *custom = EntityCategory::getCustom())
                t->setCategory(custom);
        t->setType(TaskType::ToDo);
        t->setStatus(TaskStatus::Open);
        t->setPriority(TaskPriority::None);
        return t;
    }
};

InboundSyncPass::InboundSyncPass(EntityTask *only) : d(std::make_unique<State>())
{
    if (only)
        d->only.insert(only);
}

InboundSyncPass::InboundSyncPass(const QSet<const EntityTask *> &only) : d(std::make_unique<State>())
{
    d->only = only;
}

InboundSyncPass::~InboundSyncPass() = default;

bool InboundSyncPass::hasBegun() const
{
    return d->phase != State::Phase::Start;
}

bool InboundSyncPass::isOver() const
{
    return d->phase == State::Phase::Over;
}

bool InboundSyncPass::waitsForDisk() const
{
    return d->phase == State::Phase::Sync;
}

bool InboundSyncPass::isStale() const
{
    // Letting go of what it held, the pass reads nothing any more.
    if (d->phase == State::Phase::Start || d->phase == State::Phase::Release ||
        d->phase == State::Phase::Sync || d->phase == State::Phase::Over)
        return false;
    ObjectStore *store = DBWorker::store();
    return store != d->store || store->changeCount() != d->changeCount || store->loadId() != d->loadId ||
           CalendarEvent::eventStore() != d->events;
}

void InboundSyncPass::saveEvery(size_t records)
{
    d->saveEvery = records;
    d->part = records;
}

size_t InboundSyncPass::nextSavePart(size_t records, double ms, size_t most)
{
    const size_t least = std::min(MinSavePart, most);
    if (records == 0 || ms <= 0)
        return most;
    const double fits = double(records) * SaveBudgetMs / ms;
    return fits >= double(most) ? most : std::max(least, size_t(fits));
}

bool InboundSyncPass::run(QDeadlineTimer deadline)
{
    if (d->phase == State::Phase::Over)
        return true;
    if (d->phase == State::Phase::Start) {
        d->start();
        if (d->phase == State::Phase::Over)
            return true;
    }
    d->savePostponed = false;
    bool saved = false;
    if (d->saveDue()) {
        // A step of its own, so its time never adds to a step's work.
        d->save();
        saved = !d->savePostponed;
    }
    if (!saved) {
        // The calendar's changes came from outside: Edit > Undo never takes
        // them back (the next sync would only bring them again). A pass for
        // one task is part of the user's change that wrote its series: the
        // tasks it makes and deletes go with that change's step (Undo takes
        // them back with the series' file).
        std::optional<StoreUndoLog::Pause> notUndoable;
        if (d->only.isEmpty())
            notUndoable.emplace(d->store);
        // One event or task at least each time, so a pass always moves on.
        for (bool first = true; d->phase != State::Phase::Over; first = false) {
            if (!first && (deadline.hasExpired() || d->partsDone()))
                break;
            // Reading the linked tasks is a good part of a step: in steps, it
            // starts one.
            if (!first && d->phase == State::Phase::Records && !deadline.isForever())
                break;
            if (d->phase == State::Phase::Refresh) {
                d->refreshStep(deadline);
            } else if (d->phase == State::Phase::Retry) {
                // Earlier edits written at last: never the user's step.
                const StoreUndoLog::Pause retried(d->store);
                if (CalendarWritePending::retry(d->retriedUpTo, deadline))
                    d->phase = State::Phase::Records;
            } else if (d->phase == State::Phase::Records) {
                d->readRecords(deadline);
            } else if (d->phase == State::Phase::Expand) {
                d->expandStep(deadline);
            } else if (d->phase == State::Phase::Index) {
                if (!d->indexStep(deadline, first))
                    break;
            } else if (d->phase == State::Phase::Group) {
                if (d->grouping->run(deadline)) {
                    d->groups = d->grouping->takeGroups();
                    d->grouping.reset();
                    d->phase = State::Phase::Match;
                }
            } else if (d->phase == State::Phase::Match) {
                if (d->nextGroup < d->groups.size())
                    d->matchStep();
                else
                    d->startDeletion();
            } else if (d->phase == State::Phase::Delete) {
                if (d->nextLinked < d->linked.size())
                    d->considerDeletion(d->linked[d->nextLinked++]);
                else
                    d->phase = State::Phase::Remove;
            } else if (d->phase == State::Phase::Remove) {
                if (d->nextDoomed < d->doomed.size()) {
                    // Decided on the records as they were; taken out a few a
                    // step, unless an editor took one up meanwhile.
                    EntityTask *doomed = d->doomed[d->nextDoomed++];
                    if (!EditedRecords::isEdited(doomed)) {
                        VanishedTasks::noteDeleted(doomed);
                        d->store->deleteRecord(doomed);
                        ++d->touched;
                    }
                } else {
                    d->phase = State::Phase::Release;
                    // The changes since the last save on the way, saved next.
                    if (d->saveEvery > 0 && d->touched > 0)
                        d->part = d->touched;
                }
            } else if (d->phase == State::Phase::Release) {
                if (!d->releaseStep(deadline, first))
                    break; // the deadline, or a large free left to the next step
                d->phase = State::Phase::Sync;
            } else {
                // Over once its saves are on the disk, or their sync failed
                // (the caller's save at the end tells that). A last save
                // on the way that was postponed is made first: the caller's
                // save would wait for the disk.
                if (d->savePostponed)
                    break;
                if (DBWorker::store() == d->store && !d->store->logSynced(deadline.isForever()))
                    break;
                d->phase = State::Phase::Over;
            }
        }
    }
    // A store closed meanwhile (the pass letting go of what it held over
    // several steps does not look) is never read.
    if (d->store && DBWorker::store() == d->store) {
        d->changeCount = d->store->changeCount();
        d->loadId = d->store->loadId();
    }
    return d->phase == State::Phase::Over;
}

void InboundSyncPass::State::save()
{
    const size_t records = touched;
    touched = 0;
    if (!store->hasChanges())
        return;
    // Timed in the thread's CPU time: a disk slow to sync or a busy machine
    // does not say what fewer records would cost.
    const qint64 before = threadCpuNs();
    // Told by the caller's save at the end (which tries again), not here.
    // Only the pass's own changes are saved without waiting for the disk.
    const StoreError err =
        store->save(othersPending ? ObjectStore::Durability::Now : ObjectStore::Durability::Soon);
    if (err.code == StoreError::Postponed) {
        // The store's log is being started over on its own thread: the
        // same records are saved by a later step, with what comes meanwhile.
        touched += records;
        savePostponed = true;
        return;
    }
    if (err.ok())
        othersPending = false;
    part = nextSavePart(records, double(threadCpuNs() - before) / 1e6, saveEvery);
    if (err.failed()) {
        Log::line(QStringLiteral("calendar sync: saving on the way failed (%@); saved at the end"),
                  err.message);
        saveEvery = 0;
    }
}

void InboundSyncPass::State::start()
{
    phase = Phase::Over;
    if (DBWorker::isSample())
        return;
    store = DBWorker::store();
    if (!store)
        return;
    othersPending = store->hasChanges();
    // The search rows of the tasks it makes go to the file with its saves
    // on the way, not into memory as records: tens of thousands of them
    // grew the store's arrays of that kind, each growth moving all of them
    // at once inside one save (twenty to forty milliseconds).
    if (saveEvery > 0)
        searchRowsInFile.emplace(store, EntitySearchIndex::EntityIndex);
    // Without access there is nothing to match the linked tasks against.
    if (!CalendarEvent::hasAccesToCalendar())
        return;
    events = CalendarEvent::eventStore();
    // What changed on disk since the last look (an event file another
    // program wrote while the app ran) is read before the events are
    // matched: in steps, the pass goes on once the read is whole.
    phase = Phase::Refresh;
}

void InboundSyncPass::State::refreshStep(QDeadlineTimer deadline)
{
    if (deadline.isForever())
        events->refresh();
    else if (!events->refreshInSteps(deadline))
        return;
    // Edits whose events could not be written go first, a few a step;
    // those still waiting are left as they are below.
    phase = !only.isEmpty() ? Phase::Records : Phase::Retry;
}

void InboundSyncPass::State::readRecords(QDeadlineTimer deadline)
{
    // The linked tasks a slice at a time: a large store's tasks are too
    // many for one step. The pass starts again if any task came or went
    // between two steps (isStale), so the places read hold meanwhile.
    if (!linkedScan)
        linkedScan.emplace(*store);
    if (!linkedScan->run(deadline))
        return;
    linked = linkedScan->take();
    linkedScan.reset();

    pending = CalendarWritePending::pendingTasks();
    heldLinks = CalendarFileUndo::waitingUids();
    unmatched = QSet<EntityTask *>(linked.begin(), linked.end());
    for (EntityTask *t : linked) {
        if (!pending.contains(t))
            continue;
        QDateTime day = CalendarWritePending::formerDate(t);
        if (!day.isValid())
            day = EventTaskDates::dateOfTask(t);
        waitingByLink[t->calendarID()].push_back({t, day.isValid() ? day.toLocalTime().date() : QDate()});
    }

    chosen = CalendarEvent::getAllAccessCalendars();
    for (const SystemCalendar &c : events->calendars())
        calendarById.insert(c.identifier, c);
    // A file whose events cannot be told holds every deletion of its
    // calendar (see the deletion phase): the user learns which. Settings
    // that cannot be read keep every calendar as it was: told once.
    const QString unreadSettings = events->unreadableSettings();
    CalendarReadErrors::noteSettings(unreadSettings);
    CalendarReadErrors::note(chosen, !unreadSettings.isEmpty());
    phase = Phase::Expand;
}

void InboundSyncPass::State::expandStep(QDeadlineTimer deadline)
{
    if (!CalendarEvent::prepareEventsForCalendars(chosen, deadline))
        return;
    windowEvents = CalendarEvent::eventsForCalendars(chosen);
    links = std::make_unique<LinkIndex>();
    byEvent = std::make_unique<TaskByEventIndex>();
    // The look-ups are filled a few tasks a step and the claims grow with
    // the matching: room for all of them now (see LinkIndex::reserve).
    // Every event may make a task with a link of its own.
    links->reserve(qsizetype(linked.size()) + windowEvents.size());
    if (!windowEvents.isEmpty())
        byEvent->reserve(store->records(EntityTask::EntityIndex).size());
    claimed.reserve(windowEvents.size() + qsizetype(waitingByLink.size()));
    byTitleWanted = std::any_of(windowEvents.cbegin(), windowEvents.cend(),
                                [](const Event &e) { return e.hasRecurrenceRules(); });
    now = Clock::now();
    horizon = now.addSecs(CalendarSyncSettings::rightIntervalAccessCalendar());
    phase = Phase::Index;
}

bool InboundSyncPass::State::indexStep(QDeadlineTimer deadline, bool stepStart)
{
    constexpr size_t LookEvery = 256;
    const size_t linksBefore = nextIndexedLink, tasksBefore = nextIndexedTask;
    for (size_t n = 1; nextIndexedLink < linked.size(); ++n) {
        links->add(linked[nextIndexedLink++]);
        if (n % LookEvery == 0 && deadline.hasExpired())
            return false;
    }
    // The store's tasks by place: the pass starts again if any came or went
    // between two steps (isStale), so the places hold meanwhile. Without an
    // event in the window no task is looked for: none is indexed (a launch
    // with nothing to match went through every task for nothing).
    const std::vector<Record *> &tasks = store->records(EntityTask::EntityIndex);
    for (size_t n = 1; !windowEvents.isEmpty() && nextIndexedTask < tasks.size(); ++n) {
        byEvent->add(static_cast<EntityTask *>(tasks[nextIndexedTask++]));
        if (n % LookEvery == 0 && deadline.hasExpired())
            return false;
    }
    // Made at the first look-up instead, it held one step for the whole
    // store's titles (sixty milliseconds at a hundred thousand tasks). Its
    // first part makes its table (milliseconds at a large store): that part
    // begins a step of its own.
    if (byTitleWanted && !byTitleBegun && !deadline.isForever() &&
        !(stepStart && linksBefore == nextIndexedLink && tasksBefore == nextIndexedTask))
        return false;
    byTitleBegun = true;
    if (byTitleWanted && !store->prepareFind(EntityTask::EntityIndex, EntityTask::Attr::title, deadline))
        return false;
    grouping = std::make_unique<EventGrouping>(windowEvents);
    phase = Phase::Group;
    return true;
}

void InboundSyncPass::State::matchStep()
{
    std::vector<const Event *> &group = groups[nextGroup];
    const Event &first = *group.front();
    if (group.size() == 1 && !first.hasRecurrenceRules()) {
        matchSingle(first);
        ++nextGroup;
        return;
    }
    // A series, one occurrence a step, by start.
    if (nextOccurrence == 0)
        std::stable_sort(group.begin(), group.end(),
                         [](const Event *a, const Event *b) { return a->start < b->start; });
    const bool more = matchOccurrence(*group[nextOccurrence++]);
    if (!more || nextOccurrence == group.size()) {
        ++nextGroup;
        nextOccurrence = 0;
    }
}

bool InboundSyncPass::State::claimWaiting(const Event &e, bool single)
{
    const auto waiting = waitingByLink.constFind(e.externalIdentifier());
    if (waiting == waitingByLink.constEnd())
        return false;
    const QDate day = e.start.toLocalTime().date();
    for (const Waiting &w : *waiting) {
        if (claimed.contains(w.task) || (!single && w.day != day))
            continue;
        claim(w.task);
        return true;
    }
    // A single event's task was claimed already (the same UID twice):
    // still the edit's event, no task of its own.
    return single;
}

void InboundSyncPass::State::matchSingle(const Event &first)
{
    // Its file waits for Undo or Redo to put it back: the tasks are as the
    // put-back leaves it, it makes none of its own.
    if (heldLinks.contains(first.externalIdentifier()))
        return;
    // While the task's edit waits to be written, its event is the task's as
    // it was: it makes no task of its own and changes nothing of the task.
    if (claimWaiting(first, true))
        return;
    const QString text = textOf(first);
    EntityTask *t = links->find(first.externalIdentifier(), claimed, text, first.fileName);
    if (t && !(t->allowsContentModifications() || t->title() == first.title))
        t = nullptr;
    if (!t) {
        t = byEvent->find(infoOf(first), claimed, text);
        if (t && !(t->allowsContentModifications() || t->title() == first.title))
            t = nullptr;
        if (t && !pending.contains(t))
            t->setCalendarID(first.externalIdentifier());
    }
    if (t) {
        if (!pending.contains(t))
            CalendarEvent::syncEvent(first, t);
        claim(t);
        return;
    }
    t = newTask(first);
    // Its event back after the sync took it out: the task it was.
    VanishedTasks::restoreInto(t, first);
    CalendarEvent::syncEvent(first, t);
    t->setCalendarID(first.externalIdentifier());
    t->setCreationDate(now);
    t->setLastModificationDate(now);
    links->add(t);
    claim(t);
}

bool InboundSyncPass::State::matchOccurrence(const Event &e)
{
    if (heldLinks.contains(e.externalIdentifier()))
        return e.start < horizon;
    if (claimWaiting(e, false))
        return e.start < horizon;
    const QString text = textOf(e);
    EntityTask *t = byEvent->find(infoOf(e), claimed, text);
    if (!t) {
        // The model gives its fields only: an occurrence's task this pass
        // matched already is as good a model as any (the series' first).
        EntityTask *model = DBWorker::getFirstTaskByTitle(e.title);
        if (model) {
            t = store->create<EntityTask>();
            t->setCategory(model->category());
            t->setProject(model->project());
            t->setCompany(model->company());
            t->setDelegateToUser(model->delegateToUser());
            t->setLocation(model->location());
            t->setType(model->type());
            t->setStatus(model->status());
            t->setPriority(model->priority());
            t->setCalendarTitle(model->calendarTitle());
            t->setTypeCalendarID(model->typeCalendarID());
            t->setColorCalendarR(model->colorCalendarR());
            t->setColorCalendarG(model->colorCalendarG());
            t->setColorCalendarB(model->colorCalendarB());
            t->setColorCalendarA(model->colorCalendarA());
            t->setAllowsContentModificationsFlag(model->allowsContentModificationsFlag());
        } else {
            t = newTask(e);
        }
        VanishedTasks::restoreInto(t, e);
        t->setCreationDate(now);
        t->setLastModificationDate(now);
        links->add(t);
    }
    if (!pending.contains(t)) {
        t->setCalendarID(e.externalIdentifier());
        CalendarEvent::syncEvent(e, t);
        setRepeatFromEvent(t, e, ruleTexts);
    }
    claim(t);
    return e.start < horizon;
}

bool InboundSyncPass::State::releaseStep(QDeadlineTimer deadline, bool stepStart)
{
    int n = 0;
    const auto look = [&] { return ++n % ReleaseLookEvery == 0 && deadline.hasExpired(); };
    // The groups: one small array each.
    while (!groups.empty()) {
        groups.pop_back();
        if (look())
            return false;
    }
    groups = {};
    if (links && !links->releasedAll() && !links->release(deadline))
        return false;
    // Each large table freed first thing in a step of its own: freed
    // together, after the many small frees before them (which the allocator
    // puts together at the first large one), they held one step for over
    // ten milliseconds. Letting go of one already empty costs nothing.
    bool mayFree = stepStart;
    const bool atOnce = deadline.isForever();
    const auto freed = [&](auto &held) {
        if (!held)
            return true;
        if (mayFree || atOnce)
            held = {};
        mayFree = false;
        return atOnce;
    };
    const auto emptied = [&](auto &held) {
        if (held.capacity() == 0)
            return true;
        if (mayFree || atOnce)
            held = std::remove_reference_t<decltype(held)>(); // its memory too
        mayFree = false;
        return atOnce;
    };
    if (!freed(links) || !freed(byEvent) || !emptied(claimed) || !emptied(unmatched) || !emptied(linked) ||
        !emptied(doomed) || !emptied(waitingByLink) || !emptied(ruleTexts))
        return false;
    // The window's events are the event store's answer too, shared: freed
    // here only when the store let go of it meanwhile, then from the end
    // (shortening a list frees no memory but that of its events).
    if (windowEvents.isDetached()) {
        while (!windowEvents.isEmpty()) {
            windowEvents.removeLast();
            if (look())
                return false;
        }
    }
    windowEvents = {};
    return true;
}

void InboundSyncPass::State::startDeletion()
{
    // The window computed anew.
    windowStart = CalendarEvent::syncWindowStart();
    windowEnd = CalendarEvent::syncWindowEnd();
    // What tasks gone with their events had, kept for their return: an
    // event before the window is never read again.
    if (only.isEmpty())
        VanishedTasks::letGoOfBefore(store, windowStart);
    // Calendars with unreadable files by identifier text: their events are
    // held per file when every such file told its UIDs, else all of them.
    for (const SystemCalendar &c : std::as_const(calendarById))
        if (c.hasReadErrors())
            unreadable[CalendarEvent::identifierOfCalendar(c)] << &c;
    for (const SystemCalendar &c : std::as_const(chosen))
        chosenTexts.insert(CalendarEvent::identifierOfCalendar(c));
    phase = Phase::Delete;
}

void InboundSyncPass::State::considerDeletion(EntityTask *t)
{
    if (!unmatched.contains(t) || t->isDeleted())
        return;
    if (t->status() == TaskStatus::Done || t->calendarID().isEmpty() || !t->dueDate().isValid())
        return;
    const QDateTime d = EventTaskDates::dateOfTask(t);
    if ((d < windowStart || d > windowEnd) && t->allowsContentModifications())
        return;
    if (!only.isEmpty() && !only.contains(t))
        return;
    if (pending.contains(t))
        return; // its event is still to be written
    if (EditedRecords::isEdited(t))
        return; // its editor's Done writes it afresh, as a new event if need be
    const QString text = t->typeCalendarID();
    // An unreadable file is not a deleted event.
    const auto held = unreadable.constFind(text);
    if (held != unreadable.constEnd()) {
        for (const SystemCalendar *c : *held) {
            if (!c->heldUidsKnown || c->heldUids.contains(t->calendarID())) {
                Log::line(QStringLiteral("calendar sync: %@ has unreadable files; its task %@ is kept"), text,
                          t->title());
                return;
            }
        }
    }
    if (!chosenTexts.contains(text) && !CalendarEvent::calendarAccessOfCalendarTypeIdentifier(text))
        return;
    bool outside = false;
    if (!EventTaskDates::hasRepeat(t))
        for (const Event &e : events->eventsWithExternalIdentifier(t->calendarID()))
            if (e.start < windowStart || e.start > windowEnd)
                outside = true;
    if (!t->wasCreatedOffCalendar() && !outside)
        doomed.push_back(t);
    else if (!t->allowsContentModifications())
        doomed.push_back(t);
}
