// Calendar links and the look-ups of the calendar sync, for DBWorker.

#include "platform/UserDefaults.h"
#include "store/DBWorker.h"
#include "store/DayBounds.h"
#include "store/EntityCategory.h"
#include "store/EntityLocation.h"
#include "store/EntityTask.h"
#include "store/LinkedTaskScan.h"
#include "store/StoreHooks.h"
#include "store/TaskByEvent.h"
#include "store/TaskValues.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
// Ascending, absent first, stable.
void byDate(std::vector<EntityTask *> &tasks, int attr)
{
    // Two absent dates compare as equal, so the order stays a valid strict one and such tasks keep
    // their incoming order. The early return also guarantees that neither optional is dereferenced
    // while empty.
    std::stable_sort(tasks.begin(), tasks.end(), [attr](const EntityTask *a, const EntityTask *b) {
        const auto x = a->dateMSecs(attr), y = b->dateMSecs(attr);
        if (!x || !y)
            return !x && y;
        return *x < *y;
    });
}

// The hook may be unset; that counts as no access, so callers need no test of their own before
// asking.
bool calendarAccess()
{
    return StoreHooks::hasCalendarAccess && StoreHooks::hasCalendarAccess();
}
} // namespace

std::vector<EntityTask *> DBWorker::getAllModifyTasksFromTasks(const std::vector<EntityTask *> &tasks)
{
    // Without access the list comes back whole, read-only tasks included; the filter applies only
    // while the calendars can be reached.
    if (!calendarAccess())
        return tasks;
    std::vector<EntityTask *> out;
    for (EntityTask *t : tasks)
        if (!t->isReadOnly())
            out.push_back(t);
    return out;
}

// Takes the title matches from the index, drops the done ones, sorts by start date and hides last.
// Hiding keeps the order, so the front is the earliest visible task. A task without a start date
// sorts ahead of the dated ones and therefore wins over them.
EntityTask *DBWorker::getFirstTaskByTitle(const QString &title)
{
    ObjectStore *s = store();
    if (!s)
        return nullptr;
    std::vector<EntityTask *> found;
    for (Record *r : s->find(EntityTask::EntityIndex, EntityTask::Attr::title, title)) {
        auto *t = static_cast<EntityTask *>(r);
        if (t->status() != TaskStatus::Done)
            found.push_back(t);
    }
    byDate(found, EntityTask::Attr::startDate);
    found = hideNotAccessTasksFromArray(found);
    return found.empty() ? nullptr : found.front();
}

std::vector<EntityTask *> DBWorker::getAllTasksWithCalendarID(const QString &calendarID)
{
    ObjectStore *s = store();
    if (!s)
        return {};
    // Only a null identifier means "any event"; an empty but non-null one goes through the index
    // below like any other text.
    if (calendarID.isNull()) {
        LinkedTaskScan scan(*s);
        scan.run();
        return scan.take();
    }
    std::vector<EntityTask *> found;
    for (Record *r : s->find(EntityTask::EntityIndex, EntityTask::Attr::calendarID, calendarID))
        found.push_back(static_cast<EntityTask *>(r));
    byDate(found, EntityTask::Attr::startDate);
    return hideNotAccessTasksFromArray(found);
}

bool DBWorker::prepareTasksWithCalendarID(const QDeadlineTimer &deadline)
{
    ObjectStore *s = store();
    // With no store there is nothing to prepare, so the answer is true and a caller repeating the
    // call until it is done stops.
    return !s || s->prepareFind(EntityTask::EntityIndex, EntityTask::Attr::calendarID, deadline);
}

std::vector<EntityTask *> DBWorker::getAllTasksWithCalendarTitle(const QString &title)
{
    if (title.isNull())
        return {};
    // A null QString equals an empty one, so without the isNull test an empty title would also
    // match tasks that have no calendar title at all.
    return tasksWhere([&](const EntityTask *t) {
        return !t->isNull(EntityTask::Attr::calendarTitle) &&
               t->text(EntityTask::Attr::calendarTitle) == title;
    });
}

// Picks the tasks whose typeCalendarID is present, not those lacking it.
// setOurCalendarForAllTasksWithID depends on this sense: a non-empty answer tells it that
// calendars are already assigned.
std::vector<EntityTask *> DBWorker::getAllTasksWithTypeCalendarIDIsNil()
{
    auto found = tasksWhere([](const EntityTask *t) { return !t->isNull(EntityTask::Attr::typeCalendarID); });
    byDate(found, EntityTask::Attr::startDate);
    return found;
}

std::vector<EntityTask *> DBWorker::getAllTasksWithOnlyCalendarIDs()
{
    auto found = tasksWhere([](const EntityTask *t) { return !t->isNull(EntityTask::Attr::calendarID); });
    byDate(found, EntityTask::Attr::startDate);
    return found;
}

// With no claimed set and no calendar text the search does not rank: every candidate gets rank 0
// and only dates decide.
EntityTask *DBWorker::getTaskByEvent(const CalendarEventInfo &event)
{
    return TaskByEvent::find(event, nullptr, QString());
}

// Narrows in stages: candidates by title or link, then open and unclaimed ones, ordered by rank
// and due date, then checked against the event's times. A repeating event takes the first match,
// any other the most recently modified match of the best rank that has one. Claimed tasks are
// skipped, so one run need not give the same task to two events.
EntityTask *TaskByEvent::find(const CalendarEventInfo &event, const QSet<const EntityTask *> *claimed,
                              const QString &calendarText)
{
    if (!event.startDate.isValid() || !event.endDate.isValid())
        return nullptr;
    const qint64 minute = 60 * 1000;
    const qint64 end = event.endDate.toMSecsSinceEpoch();
    const qint64 start = event.startDate.toMSecsSinceEpoch();
    ObjectStore *s = DBWorker::store();
    if (!s)
        return nullptr;
    // The candidates come from the title and link indexes. Without an
    // external identifier the link clause is left out: an empty identifier
    // would otherwise read as "has no link" and bind any task.
    std::vector<Record *> candidates = s->find(EntityTask::EntityIndex, EntityTask::Attr::title, event.title);
    if (!event.externalIdentifier.isEmpty()) {
        const auto linked =
            s->find(EntityTask::EntityIndex, EntityTask::Attr::calendarID, event.externalIdentifier);
        // Both are by primary key, the store's order: merge without doubles.
        std::vector<Record *> both;
        both.reserve(candidates.size() + linked.size());
        // set_union needs both inputs sorted by the same comparison it is given. A task found by
        // title and by link has one primary key and so comes out once.
        std::set_union(candidates.begin(), candidates.end(), linked.begin(), linked.end(),
                       std::back_inserter(both),
                       [](const Record *a, const Record *b) { return a->primaryKey() < b->primaryKey(); });
        candidates = std::move(both);
    }
    std::vector<EntityTask *> open;
    open.reserve(candidates.size());
    for (Record *r : candidates)
        if (static_cast<EntityTask *>(r)->status() != TaskStatus::Done &&
            (!claimed || !claimed->contains(static_cast<EntityTask *>(r))))
            open.push_back(static_cast<EntityTask *>(r));
    // Must come before the sort by rank: that one is stable, so due order survives within each
    // rank.
    byDate(open, EntityTask::Attr::dueDate);
    // Tasks already linked to this event first, then those of the event's
    // own calendar: one invitation in two calendars, or two series of one
    // title, keep their own tasks. Only the sync's run asks for this.
    const bool ranked = claimed || !calendarText.isEmpty();
    const auto rank = [&](const EntityTask *t) {
        if (!ranked)
            return 0;
        const bool linked = !event.externalIdentifier.isEmpty() &&
                            t->text(EntityTask::Attr::calendarID) == event.externalIdentifier;
        const bool own =
            !calendarText.isEmpty() && t->textRef(EntityTask::Attr::typeCalendarID) == calendarText;
        // The link outweighs the calendar: linked and own gives 0, linked only 1, own only 2,
        // neither 3.
        return (linked ? 0 : 2) + (own ? 0 : 1);
    };
    std::stable_sort(open.begin(), open.end(),
                     [&](const EntityTask *a, const EntityTask *b) { return rank(a) < rank(b); });
    const auto matches = [&](const EntityTask *t) {
        const auto due = DBWorker::effectiveDueDate(t);
        if (!due || *due < end - minute || *due > end + minute)
            return false;
        const auto taskStart = t->dateMSecs(EntityTask::Attr::startDate);
        return !taskStart || (*taskStart >= start - minute && *taskStart <= start + minute);
    };
    if (event.hasRecurrenceRule) {
        for (EntityTask *t : open)
            if (matches(t))
                return t;
        return nullptr;
    }
    EntityTask *best = nullptr;
    qint64 latest = 0; // 1 January 1970
    int bestRank = 0;
    for (EntityTask *t : open) {
        // The list is sorted by rank, so once a match exists a higher rank can only hold worse
        // ones. Unranked searches never stop here and compare every candidate.
        if (best && rank(t) > bestRank)
            break; // a better-ranked task matched
        const auto modified = t->dateMSecs(EntityTask::Attr::lastModificationDate);
        // A task without a modification date cannot be chosen here. The comparison is strict, so
        // of two matches modified at the same moment the one earlier in the list stays.
        if (modified && *modified > latest && matches(t)) {
            best = t;
            latest = *modified;
            bestRank = rank(t);
        }
    }
    return best;
}

// Each pass starts at the first task not yet taken and gathers everything sharing its link. With
// links A, none, B, A the result is the two A tasks, then B, then the unlinked task if it has a
// due date. Series follow the order of their first member; singles come after all of them.
std::vector<std::vector<EntityTask *>>
DBWorker::getTasksGroupedCalendarIDfromTasks(const std::vector<EntityTask *> &tasks)
{
    std::vector<std::vector<EntityTask *>> out;
    std::vector<EntityTask *> singles;
    std::vector<bool> taken(tasks.size(), false);
    for (size_t i = 0; i < tasks.size(); ++i) {
        if (taken[i])
            continue;
        EntityTask *t = tasks[i];
        const QString link = t->text(EntityTask::Attr::calendarID);
        // Reached only for unlinked tasks ahead of the first linked one, since the inner loop
        // takes all later ones. The test is for an absent link; a present but empty one forms a
        // series.
        if (t->isNull(EntityTask::Attr::calendarID)) {
            if (!t->isNull(EntityTask::Attr::dueDate))
                singles.push_back(t);
            taken[i] = true;
            continue;
        }
        std::vector<EntityTask *> series;
        for (size_t j = i; j < tasks.size(); ++j) {
            if (taken[j])
                continue;
            EntityTask *u = tasks[j];
            if (u->isNull(EntityTask::Attr::calendarID)) {
                if (!u->isNull(EntityTask::Attr::dueDate))
                    singles.push_back(u);
                taken[j] = true;
            } else if (u->text(EntityTask::Attr::calendarID) == link) {
                series.push_back(u);
                taken[j] = true;
            }
        }
        byDate(series, EntityTask::Attr::startDate);
        out.push_back(std::move(series));
    }
    for (EntityTask *t : singles)
        out.push_back({t});
    return out;
}

std::vector<EntityLocation *> DBWorker::getLocationsByLatitude(double latitude, double longitude,
                                                               const QString &title)
{
    std::vector<EntityLocation *> out;
    ObjectStore *s = store();
    if (!s)
        return out;
    if (latitude == 0.0 && longitude == 0.0) {
        for (Record *r : s->find(EntityLocation::EntityIndex, EntityLocation::Attr::title, title))
            out.push_back(static_cast<EntityLocation *>(r));
        return out;
    }
    // A box in degrees, not a distance, checked against every location: for latitude 48.1370,
    // 48.1374 is within it and 48.1376 is not.
    for (EntityLocation *l : s->all<EntityLocation>())
        if (std::fabs(l->latitude() - latitude) <= 0.0005 && std::fabs(l->longitude() - longitude) <= 0.0005)
            out.push_back(l);
    return out;
}

void DBWorker::handleBeforeAllCalendarsSync()
{
    auto &defaults = UserDefaults::standard();
    const QString key = QStringLiteral("handleBeforeAllCalendarsSync");
    if (isSample() || defaults.stringForKey(key) == QLatin1String("YES"))
        return;
    // Returning here leaves the key unset, so the conversion is tried again at a later call, once
    // the version and the access fit.
    if (QCoreApplication::applicationVersion() != QLatin1String("3.0") ||
        !StoreHooks::hasAppleCalendarAccess || !StoreHooks::hasAppleCalendarAccess())
        return;
    // Neither step calls saveContext; the changed tasks wait for a later save.
    setNilTasksForDefaultGeneral();
    setOurCalendarForAllTasksWithID();
    defaults.setValue(key, QStringLiteral("YES"));
}

void DBWorker::setNilTasksForDefaultGeneral()
{
    EntityCategory *general = EntityCategory::getCustom();
    // Any other index leaves the category and its tasks untouched.
    if (!general || general->index() != 5)
        return;
    for (EntityTask *t : general->task().toVector())
        t->setCategory(nullptr);
    general->setDefaultCategory(false);
}

void DBWorker::setOurCalendarForAllTasksWithID()
{
    // All or nothing: a single task with a calendar identifier skips the whole step, so an
    // existing assignment is never overwritten.
    if (!getAllTasksWithTypeCalendarIDIsNil().empty())
        return;
    const auto linked = getAllTasksWithOnlyCalendarIDs();
    if (linked.empty() || !StoreHooks::ownCalendar)
        return;
    const auto calendar = StoreHooks::ownCalendar();
    if (!calendar)
        return;
    for (EntityTask *t : linked) {
        t->setCalendarTitle(calendar->title);
        t->setTypeCalendarID(calendar->identifierText);
        t->setColorCalendarR(calendar->red);
        t->setColorCalendarG(calendar->green);
        t->setColorCalendarB(calendar->blue);
        t->setColorCalendarA(calendar->alpha);
        t->setAllowsContentModifications(calendar->allowsContentModifications);
    }
}

void DBWorker::removeAllTasksByCalendarIdentifier(const QString &identifierText)
{
    ObjectStore *s = store();
    // A calendar that cannot be asked is never taken for one whose events are gone.
    if (!s || !StoreHooks::eventExists || !calendarAccess())
        return;
    // The matches are collected before the first deletion, so the store is not being walked while
    // records leave it.
    const auto tasks = tasksWhere([&](const EntityTask *t) {
        return !t->isNull(EntityTask::Attr::typeCalendarID) &&
               t->textRef(EntityTask::Attr::typeCalendarID) == identifierText;
    });
    for (EntityTask *t : tasks) {
        const QString link = t->calendarID();
        // A task of this calendar without a link counts as one whose event is gone and is deleted
        // too; the hook is not asked about an empty link.
        if (link.isEmpty() || !StoreHooks::eventExists(link))
            s->deleteRecord(t);
    }
    // Runs once after all deletions; if the save fails, they stay pending for the next one.
    saveContextAndGoOn();
}
