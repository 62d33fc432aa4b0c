// The outbound half of CalendarEvent: tasks written to their events, events
// removed when a task is done, deleted or taken off the calendar, series
// ended, and the one-time push of the own calendar's tasks.

#include "calendar_sync/CalendarEvent.h"
#include "calendar_sync/CalendarFileUndo.h"
#include "calendar_sync/CalendarRemovals.h"
#include "calendar_sync/CalendarWritePending.h"
#include "calendar_sync/CalendarWriteRecord.h"
#include "calendar_sync/EventTaskDates.h"
#include "calendar_sync/SeriesSaveSteps.h"

#include "platform/Clock.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/calendar/EventStore.h"
#include "recurrence/RecurrenceRuleConversion.h"
#include "store/DBWorker.h"
#include "store/DayBounds.h"
#include "store/EntityCategory.h"
#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/EntityLocation.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"
#include "store/TaskValues.h"

#include <algorithm>
#include <cmath>

namespace
{

// The date the alerts count from: the due date of an Email/Call, else the start.
QDateTime anchorOf(const EntityTask *t)
{
    return t->type() == TaskType::EmailCall ? t->dueDate() : t->startDate();
}

// The task's alert offsets in seconds from its anchor (0 without that alert).
struct Offsets {
    qint64 first = 0;
    qint64 second = 0;
};

Offsets offsetsOf(const EntityTask *t)
{
    Offsets o;
    const QDateTime anchor = anchorOf(t);
    if (!anchor.isValid())
        return o;
    if (t->alert().isValid())
        o.first = anchor.secsTo(t->alert());
    if (t->secondAlert().isValid())
        o.second = anchor.secsTo(t->secondAlert());
    return o;
}

// The date with the hour and minute of `from`; seconds and the day kept.
QDateTime withHourAndMinute(const QDateTime &date, const QDateTime &from)
{
    if (!date.isValid() || !from.isValid())
        return date;
    const QDateTime local = date.toLocalTime();
    const QTime f = from.toLocalTime().time();
    const QTime t = local.time();
    return QDateTime(local.date(), QTime(f.hour(), f.minute(), t.second(), t.msec()));
}

// The date moved to the day, month and year of `day`; the time of day kept.
QDateTime withDayOf(const QDateTime &date, const QDateTime &day)
{
    if (!date.isValid() || !day.isValid())
        return date;
    return QDateTime(day.toLocalTime().date(), date.toLocalTime().time());
}

// T is a later occurrence than the task.
bool isLater(const EntityTask *t, const EntityTask *task)
{
    if (t->startDate().isValid() && task->startDate().isValid())
        return t->startDate() > task->startDate() && t->dueDate() > task->dueDate();
    return t->dueDate() > task->dueDate();
}

void setStatusFrom(EntityTask *t, TaskStatus status)
{
    t->setStatus(status);
    if (status == TaskStatus::Done && !t->expirationDate().isValid())
        t->setExpirationDate(Clock::now());
}

void copyColour(EntityTask *to, const EntityTask *from)
{
    to->setColorCalendarR(from->colorCalendarR());
    to->setColorCalendarG(from->colorCalendarG());
    to->setColorCalendarB(from->colorCalendarB());
    to->setColorCalendarA(from->colorCalendarA());
}

// The alerts by the task's type, each only where the task has that alert.
void spreadAlerts(EntityTask *t, const EntityTask *task, const Offsets &o)
{
    switch (task->type()) {
    case TaskType::Appointment:
    case TaskType::EmailCall: {
        const QDateTime base = task->type() == TaskType::Appointment ? t->startDate() : t->dueDate();
        if (!base.isValid())
            break;
        if (task->alert().isValid())
            t->setAlert(base.addSecs(o.first));
        if (task->secondAlert().isValid())
            t->setSecondAlert(base.addSecs(o.second));
        break;
    }
    case TaskType::ToDo:
        if (!t->startDate().isValid())
            break;
        if (task->alert().isValid())
            t->setAlert(withDayOf(task->alert(), t->startDate()));
        if (task->secondAlert().isValid())
            t->setSecondAlert(withDayOf(task->secondAlert(), t->startDate()));
        break;
    default:
        break;
    }
}

// Same minute (the editor drops seconds), or both absent.
bool sameMinute(const QDateTime &a, const QDateTime &b)
{
    if (a.isValid() != b.isValid())
        return false;
    return !a.isValid() || a.toSecsSinceEpoch() / 60 == b.toSecsSinceEpoch() / 60;
}

// The seconds by which the task's dates stand from the ones the event gives
// them (0: as it gives them; a drag moves both by the same): none when the
// task changed them otherwise.
std::optional<qint64> shiftFromEvent(const EntityTask *task, const Event &e)
{
    if (!e.start.isValid())
        return std::nullopt;
    const EventTaskDates d = EventTaskDates::of(e);
    if (task->type() != d.type || task->dueDate().isValid() != d.due.isValid() ||
        task->startDate().isValid() != d.start.isValid())
        return std::nullopt;
    const QDateTime &from = d.start.isValid() ? d.start : d.due;
    const QDateTime &to = d.start.isValid() ? task->startDate() : task->dueDate();
    // Whole minutes, as the editor keeps them; the event's seconds stay.
    const qint64 shift = (to.toSecsSinceEpoch() / 60 - from.toSecsSinceEpoch() / 60) * 60;
    if (!sameMinute(task->dueDate(), d.due.addSecs(shift)) ||
        (d.start.isValid() && !sameMinute(task->startDate(), d.start.addSecs(shift))))
        return std::nullopt;
    return shift;
}

// The alarm for an alert: the event's own where it rings then (written as
// the file has it), else one that keeps its kind of trigger, a relative one
// counting from the event's start.
EventAlarm alarmFor(const QDateTime &alert, const std::optional<EventAlarm> &had, const QDateTime &start)
{
    if (!had)
        return EventAlarm::relative(start.secsTo(alert));
    const QDateTime rings =
        had->isAbsolute() ? had->absoluteDate : start.addSecs(had->offsetSeconds.value_or(0));
    if (sameMinute(rings, alert))
        return *had;
    EventAlarm moved =
        had->isAbsolute() ? EventAlarm::absolute(alert) : EventAlarm::relative(start.secsTo(alert));
    moved.written = had->written;
    return moved;
}

std::vector<EntityTask *> liveSeries(const QString &link)
{
    std::vector<EntityTask *> out;
    if (link.isEmpty())
        return out;
    for (EntityTask *t : DBWorker::getAllTasksWithCalendarID(link))
        if (!t->isDeleted())
            out.push_back(t);
    return out;
}

QStringList readChosenIdentifiers()
{
    QStringList out;
    // (A copy of the list a delete keeps: never detached.)
    const QList<SystemCalendar> calendars = CalendarEvent::getAllAccessCalendars();
    for (const SystemCalendar &c : calendars)
        out << c.identifier;
    return out;
}

QStringList chosenIdentifiers()
{
    // Asked for each task of a delete of thousands: the same all along.
    if (CalendarRemovals *together = CalendarRemovals::current())
        return together->accessIdentifiers(&readChosenIdentifiers);
    return readChosenIdentifiers();
}

bool calendarInUse()
{
    return CalendarEvent::hasAccesToCalendar() && !CalendarEvent::getAllAccessCalendars().isEmpty();
}

// The one event of a UID inside chosen calendars when it is no series,
// named alone (storedEventsWithExternalIdentifier would give it whole).
std::optional<Event> loneEventOf(const QString &link)
{
    if (link.isEmpty() || DBWorker::isSample() || !CalendarEvent::hasAccesToCalendar())
        return std::nullopt;
    return CalendarEvent::eventStore()->loneEventNamed(link, chosenIdentifiers());
}

// The events of a UID inside chosen calendars, whatever their date, that a
// single task's save or removal addresses: one, or the one on the day.
// found: the UID's events as storedEventsWithExternalIdentifier gives them.
// Those of the task's own file alone.
std::optional<Event> singleEventIn(const EntityTask *task, const QList<Event> &all, const QDateTime &day)
{
    const QList<Event> found = CalendarEvent::eventsOfTaskFile(task, all);
    if (found.size() == 1)
        return found.first();
    if (found.size() > 1 && day.isValid())
        return CalendarEvent::eventByStartDateOfTask(day, found);
    return std::nullopt;
}

std::optional<Event> singleEventOf(const EntityTask *task, const QString &link, const QDateTime &day)
{
    if (link.isEmpty())
        return std::nullopt;
    return singleEventIn(task, CalendarEvent::storedEventsWithExternalIdentifier(link), day);
}

// When the series of this UID has exactly one instance left by its own end
// (UNTIL or COUNT), it stops repeating: the instance becomes a single event.
void endSeriesWithOneInstance(const QString &uid)
{
    const std::shared_ptr<EventStore> store = CalendarEvent::eventStore();
    const QList<Event> stored = CalendarEvent::storedEventsWithExternalIdentifier(uid);
    const auto master = std::find_if(stored.begin(), stored.end(),
                                     [](const Event &e) { return !e.isDetached && e.recurrenceRule; });
    if (master == stored.end())
        return;
    const auto &end = master->recurrenceRule->recurrenceEnd();
    if (!end)
        return; // a series without end never runs out
    QDateTime from = master->start;
    for (const Event &e : stored)
        if (e.start.isValid() && e.start < from)
            from = e.start;
    QDateTime to;
    if (end->hasEndDate()) {
        to = end->endDate();
    } else {
        // Far enough for COUNT instances at the rule's longest step.
        const qint64 steps = end->occurrenceCount() * std::max<qint64>(1, master->recurrenceRule->interval());
        to = from.addYears(int(std::min<qint64>(steps, 400)) + 1);
    }
    for (const Event &e : stored)
        if (e.start.isValid() && e.start > to)
            to = e.start;
    QList<Event> instances;
    for (const Event &e : store->events(from.addSecs(-1), to.addSecs(1), {master->calendarIdentifier}))
        if (e.uid == uid)
            instances << e;
    if (instances.size() != 1)
        return;
    Event last = instances.first();
    last.recurrenceId.reset();
    last.isDetached = false;
    last.recurrenceRule.reset();
    last.repeats = false;
    last.fileName = master->fileName;
    last.storedCalendarIdentifier = master->storedCalendarIdentifier;
    QString error;
    if (!store->save(last, RepeatSpan::FutureEvents, true, &error))
        Log::line(QStringLiteral("ending series %@: %@"), uid, error);
}

// Without calendar: the task's later occurrences take over its fields.
void spreadOverSeries(EntityTask *task, const Offsets &o)
{
    if (!EventTaskDates::hasRepeat(task))
        return;
    std::vector<EntityTask *> series = liveSeries(task->calendarID());
    if (std::find(series.begin(), series.end(), task) == series.end())
        series.push_back(task);
    for (EntityTask *t : series) {
        if (t != task && !isLater(t, task))
            continue;
        if (t != task) {
            t->setTitle(task->title());
            t->setType(task->type());
            switch (task->type()) {
            case TaskType::EmailCall:
                t->setDueDate(withHourAndMinute(t->dueDate(), task->dueDate()));
                if (t->startDate().isValid())
                    t->setDueDate(withDayOf(t->dueDate(), t->startDate()));
                break;
            case TaskType::Appointment:
                if (!t->startDate().isValid())
                    break;
                t->setDueDate(withDayOf(withHourAndMinute(t->dueDate(), task->dueDate()), t->startDate()));
                t->setStartDate(withHourAndMinute(t->startDate(), task->startDate()));
                break;
            case TaskType::ToDo:
                if (t->startDate().isValid()) {
                    const qint64 days = task->startDate().isValid() && task->dueDate().isValid()
                                            ? task->startDate().secsTo(task->dueDate()) / 86400
                                            : 0;
                    t->setDueDate(t->startDate().addSecs(86400 * days));
                }
                break;
            default:
                break;
            }
            if (task->category())
                t->setCategory(task->category());
            t->setPriority(task->priority());
            spreadAlerts(t, task, o);
            t->setLocation(task->location());
            t->setDetails(task->details());
            t->setProject(task->project());
            t->setDelegateToUser(task->delegateToUser());
            t->setCompany(task->company());
            t->setLastModificationDate(task->lastModificationDate());
            t->setTypeCalendarID(task->typeCalendarID());
            t->setCalendarTitle(task->calendarTitle());
            copyColour(t, task);
            t->setAllowsContentModificationsFlag(task->allowsContentModificationsFlag());
        }
        setStatusFrom(t, task->status());
    }
}

// Saves a task that does not repeat as a single event, found by its link
// over every chosen calendar and date. Answers whether it was saved.
// The task's single event in its own calendar when that calendar is not
// chosen (another program moved the event there, or the calendar was left
// out later): the write updates it there instead of making a second one.
std::optional<Event> eventInOwnCalendar(const EntityTask *task)
{
    const QString link = task->calendarID();
    if (link.isEmpty())
        return std::nullopt;
    // Every calendar, the ones not chosen too.
    std::optional<SystemCalendar> calendar;
    for (const SystemCalendar &c : CalendarEvent::getAllCalendars())
        if (c.allowsContentModifications && CalendarEvent::identifierOfCalendar(c) == task->typeCalendarID())
            calendar = c;
    if (!calendar)
        return std::nullopt;
    QList<Event> held;
    for (const Event &e : CalendarEvent::eventStore()->eventsWithExternalIdentifier(link))
        if (e.calendarIdentifier == calendar->identifier)
            held << e;
    if (held.size() != 1 || held.first().repeats || held.first().hasRecurrenceRules())
        return std::nullopt;
    return held.first();
}

// A series the store keeps as tasks without a rule (repeating finer than a
// day, or a list of dates): its event is a series all the same.
bool isSeries(const Event &e)
{
    return e.repeats || e.hasRecurrenceRules() || e.isDetached;
}

bool heldAsSeries(const QString &link)
{
    if (link.isEmpty())
        return false;
    const QList<Event> stored = CalendarEvent::storedEventsWithExternalIdentifier(link);
    return std::any_of(stored.begin(), stored.end(), isSeries);
}

// The master of the task's series (its first instance) as the store holds
// it now.
std::optional<Event> seriesMasterOf(const EntityTask *task)
{
    for (const Event &e : CalendarEvent::eventsOfTaskFile(
             task, CalendarEvent::storedEventsWithExternalIdentifier(task->calendarID())))
        if (!e.isDetached && (e.recurrenceRule || e.repeats))
            return e;
    return std::nullopt;
}

bool onSameDay(const QDateTime &a, const QDateTime &b)
{
    return a.isValid() && b.isValid() && a.toLocalTime().date() == b.toLocalTime().date();
}

// Whether the occurrence is the one the task stands for by its dates: the
// very dates the sync gives its task, or (exact false) the same days. An
// occurrence ending at the midnight after its start is due at that
// midnight, a day after its last second.
bool occurrenceOfTaskDates(const EntityTask *task, const Event &e, bool exact)
{
    const QDateTime S = task->startDate();
    const QDateTime due = task->dueDate();
    const EventTaskDates d = EventTaskDates::of(e);
    if (exact)
        return due.isValid() && d.due == due && (S.isValid() ? d.start == S : !d.start.isValid());
    // (A ToDo's due date counts as the end of its day.)
    const QDateTime D = task->type() == TaskType::ToDo ? DayBounds::endOfDay(due) : due;
    const bool ends = onSameDay(d.due, due) || onSameDay(e.end.addSecs(-1), D);
    return S.isValid() ? onSameDay(e.start, S) && ends : ends;
}

// A repeating task's series as its file holds it now (read afresh: another
// program may have changed it since the last read), the instance the task
// was read from, and where it went should it be no instance now: moved
// with its series (the series' start moved by the same time).
struct SeriesNow {
    QList<Event> occurrences;
    std::optional<QDateTime> was;
    std::optional<QDateTime> moved;
};

SeriesNow seriesAsItIsNow(const EntityTask *task)
{
    const QString link = task->calendarID();
    // As last read: the task's occurrence and its series' start.
    std::optional<QDateTime> wasInstance;
    const QList<Event> was =
        CalendarEvent::eventsOfTaskFile(task, CalendarEvent::eventsWithExternalIdentifier(link));
    for (const bool exact : {true, false}) {
        for (const Event &e : was) {
            if (e.recurrenceId && occurrenceOfTaskDates(task, e, exact)) {
                wasInstance = e.recurrenceId->originalStart;
                break;
            }
        }
        if (wasInstance)
            break;
    }
    const std::optional<Event> wasMaster = seriesMasterOf(task);
    CalendarEvent::eventStore()->refresh();
    SeriesNow now;
    now.occurrences =
        CalendarEvent::eventsOfTaskFile(task, CalendarEvent::eventsWithExternalIdentifier(link));
    now.was = wasInstance;
    const std::optional<Event> master = wasMaster ? seriesMasterOf(task) : std::nullopt;
    if (wasInstance && master && master->fileName == wasMaster->fileName &&
        master->calendarIdentifier == wasMaster->calendarIdentifier && master->start.isValid() &&
        wasMaster->start.isValid() && master->start != wasMaster->start)
        now.moved = wasInstance->addSecs(wasMaster->start.secsTo(master->start));
    return now;
}

// The occurrence a removal of the task takes out (span 0) or ends the
// series before (span 1): the instance the task was read from where it is
// now; else the one of the task's dates, then of its days; for span 1, else
// the first one after it. None when the files hold no such occurrence (it
// was cancelled, or the series ended before it): nothing is to be removed,
// and nothing is written that would name no occurrence.
std::optional<Event> occurrenceToRemove(const EntityTask *task, const SeriesNow &series, RepeatSpan span)
{
    for (const std::optional<QDateTime> &instance : {series.was, series.moved})
        if (instance)
            for (const Event &e : series.occurrences)
                if (e.recurrenceId && e.recurrenceId->originalStart == *instance)
                    return e;
    for (const bool exact : {true, false})
        for (const Event &e : series.occurrences)
            if (occurrenceOfTaskDates(task, e, exact))
                return e;
    if (span == RepeatSpan::ThisEvent)
        return std::nullopt;
    const QDateTime S = task->startDate();
    const QDateTime D =
        task->type() == TaskType::ToDo ? DayBounds::endOfDay(task->dueDate()) : task->dueDate();
    for (const Event &e : series.occurrences)
        if ((!S.isValid() || e.start >= S) && D.isValid() && e.end.addSecs(-1) > D)
            return e;
    return std::nullopt;
}

// eventLink: the UID the event has, written or not (a write that waits links
// the task to it once it is written).
// fresh: the event written when the task has none (else a new one).
// taken: the occurrence a new event is taken out of, whose times and
// alarms it keeps where the task keeps them.
bool writeSingle(EntityTask *task, const QDateTime &formerDate, RepeatSpan span, QString *error,
                 QString *eventLink = nullptr, const Event *fresh = nullptr, const Event *taken = nullptr)
{
    const std::shared_ptr<EventStore> store = CalendarEvent::eventStore();
    const QString link = task->calendarID();
    if (heldAsSeries(link)) {
        // The save changes that occurrence and the later ones; the earlier
        // ones, their exceptions and the series' end stay.
        std::optional<Event> occurrence = CalendarEvent::occurrenceOfTask(task, formerDate);
        if (!occurrence) {
            // Cancelled or taken out by another program: nothing to write
            // into, and a new event would double it.
            Log::line(QStringLiteral("writing %@: its occurrence is no longer in the series"), link);
            return true;
        }
        Event event = *occurrence;
        CalendarEvent::syncTask(task, event);
        event.savedFields = CalendarWritePending::editedFields(task);
        const bool saved = store->save(event, RepeatSpan::FutureEvents, true, error);
        if (eventLink)
            *eventLink = event.externalIdentifier();
        if (!saved)
            return false;
        task->setCalendarID(event.externalIdentifier());
        return true;
    }
    std::optional<Event> found = singleEventOf(task, link, formerDate);
    const bool notChosen = !found && (found = eventInOwnCalendar(task));
    Event event = found ? *found : fresh ? *fresh : store->newEvent(QString());
    if (!found && taken) {
        event.start = taken->start;
        event.end = taken->end;
        event.allDay = taken->allDay;
        event.alarms = taken->alarms;
    }
    CalendarEvent::syncTask(task, event);
    event.savedFields = CalendarWritePending::editedFields(task);
    // syncTask names chosen calendars only: the event stays where it is.
    if (notChosen)
        event.calendarIdentifier = found->calendarIdentifier;
    const bool saved = store->save(event, span, true, error);
    if (eventLink)
        *eventLink = event.externalIdentifier();
    if (!saved)
        return false;
    task->setCalendarID(event.externalIdentifier());
    task->setEventFile(event.fileName);
    return true;
}

// What a series' tasks share after a save for all future occurrences.
struct SeriesFields {
    QDateTime lastModification;
    QString calendarID, typeCalendarID, calendarTitle;
    TaskType type = TaskType::ToDo;
    TaskStatus status = TaskStatus::Open;
    TaskPriority priority = TaskPriority::High;
    EntityCategory *category = nullptr;
    EntityLocation *location = nullptr;
    EntityProject *project = nullptr;
    EntityContacts *delegate = nullptr;
    EntityCompany *company = nullptr;
    std::optional<bool> modifiable;
    double r = 0, g = 0, b = 0, a = 0;
};

// The rest of "Save All Future Tasks" once the series' tasks are rebuilt:
// they share what the task noted, the task stays only inside the window,
// and the writes waiting are tried again.
void shareSeriesFields(EntityTask *task, const SeriesFields &noted)
{
    // A record deleted since it was noted (the rest may run turns later)
    // is linked to nothing.
    const auto live = [](auto *record) { return record && !record->isDeleted() ? record : nullptr; };
    for (EntityTask *t : liveSeries(noted.calendarID)) {
        if (t == task)
            continue;
        t->setLastModificationDate(noted.lastModification);
        t->setCalendarID(noted.calendarID);
        t->setType(noted.type);
        t->setCategory(live(noted.category));
        setStatusFrom(t, noted.status);
        t->setPriority(noted.priority);
        t->setLocation(live(noted.location));
        t->setProject(live(noted.project));
        t->setDelegateToUser(live(noted.delegate));
        t->setCompany(live(noted.company));
        t->setTypeCalendarID(noted.typeCalendarID);
        t->setCalendarTitle(noted.calendarTitle);
        t->setAllowsContentModificationsFlag(noted.modifiable);
        t->setColorCalendarR(noted.r);
        t->setColorCalendarG(noted.g);
        t->setColorCalendarB(noted.b);
        t->setColorCalendarA(noted.a);
    }
    // An occurrence is kept as a task only inside the window.
    const QDateTime when = EventTaskDates::dateOfTask(task);
    if (!task->isDeleted() && when.isValid() &&
        (when < CalendarEvent::syncWindowStart() || when > CalendarEvent::syncWindowEnd()))
        task->store()->deleteRecord(task);
    CalendarWritePending::retry();
}
} // namespace

// ---------------------------------------------------------------- look-ups

QList<Event> CalendarEvent::storedEventsWithExternalIdentifier(const QString &externalIdentifier)
{
    if (externalIdentifier.isEmpty() || DBWorker::isSample() || !hasAccesToCalendar())
        return {};
    const QStringList chosen = chosenIdentifiers();
    QList<Event> out;
    for (const Event &e : eventStore()->eventsWithExternalIdentifier(externalIdentifier))
        if (chosen.contains(e.calendarIdentifier))
            out << e;
    std::stable_sort(out.begin(), out.end(),
                     [](const Event &a, const Event &b) { return a.start < b.start; });
    return out;
}

bool CalendarEvent::isSeriesEvent(const QString &externalIdentifier)
{
    return heldAsSeries(externalIdentifier);
}

// ---------------------------------------------------------------- copying

void CalendarEvent::syncTask(EntityTask *task, Event &event)
{
    if (!task)
        return;
    event.title = task->title();
    const EntityLocation *place = task->location();
    if (place && !place->title().isEmpty()) {
        // The place as the event has it (the task keeps its coordinates to
        // the micro-degree) stays as written.
        const bool asRead = place->title() == event.location &&
                            std::abs(place->latitude() - event.latitude) < 1e-6 &&
                            std::abs(place->longitude() - event.longitude) < 1e-6;
        event.location = place->title();
        if (!asRead) {
            event.latitude = place->latitude();
            event.longitude = place->longitude();
        }
    } else if (event.location.isEmpty()) {
        // Coordinates without a place's name (a flight's GEO alone) are
        // nothing the task can hold or the user can have changed: they stay.
    } else {
        event.location.clear();
        event.latitude = 0;
        event.longitude = 0;
    }
    event.notes = task->details();

    // Dates the task still holds as the event gave them stay the event's own
    // (a timed night event read as a ToDo is not made all-day); moved by a
    // drag, they move by its offset.
    if (const auto shift = shiftFromEvent(task, event)) {
        event.start = event.start.addSecs(*shift);
        event.end = event.end.addSecs(*shift);
    } else {
        switch (task->type()) {
        case TaskType::ToDo:
            event.allDay = true;
            if (task->startDate().isValid())
                event.start = task->startDate();
            event.end = task->dueDate();
            break;
        case TaskType::Appointment:
            event.allDay = false;
            if (task->startDate().isValid())
                event.start = task->startDate();
            event.end = task->dueDate();
            break;
        case TaskType::EmailCall:
            event.allDay = false;
            event.start = task->dueDate();
            event.end = task->dueDate();
            break;
        default:
            break;
        }
    }

    // The first two alarms follow the alerts; alarms beyond them are kept.
    // Without a first alert the event keeps none.
    QList<EventAlarm> alarms;
    if (task->alert().isValid()) {
        auto had = [&](int i) {
            return i < event.alarms.size() ? std::optional(event.alarms.at(i)) : std::nullopt;
        };
        alarms << alarmFor(task->alert(), had(0), event.start);
        if (task->secondAlert().isValid())
            alarms << alarmFor(task->secondAlert(), had(1), event.start);
        alarms << event.alarms.mid(2);
    }
    event.alarms = alarms;

    const auto calendar = calendarOfIdentifier(task->typeCalendarID());
    event.calendarIdentifier = calendar ? calendar->identifier : QString();
}

void CalendarEvent::setRecurrenceRuleFromEvent(Event &event, EntityTask *task)
{
    if (!task)
        return;
    // The rule ends at the end of the end-repeat day in local time, never
    // before the end of the task's own day.
    QDateTime end;
    // The series' own end, unchanged by the user (the task holds it as the
    // sync gave it): kept exactly, since moving it to the end of its day can
    // add an occurrence.
    const std::optional<RecurrenceEnd> written =
        event.recurrenceRule ? event.recurrenceRule->recurrenceEnd() : std::nullopt;
    if (written && written->hasEndDate() && task->endRepeat().isValid() &&
        std::abs(written->endDate().secsTo(task->endRepeat())) < 60) {
        end = written->endDate();
        task->setEndRepeat(end);
    } else if (task->endRepeat().isValid()) {
        end = DayBounds::endOfDay(task->endRepeat());
        QDateTime day = task->startDate();
        if (!day.isValid() && task->type() == TaskType::EmailCall)
            day = task->dueDate();
        if (day.isValid() && end < DayBounds::endOfDay(day))
            end = DayBounds::endOfDay(day);
        task->setEndRepeat(end);
    }
    const QDateTime anchor = EventTaskDates::dateOfTask(task);
    const auto read = RecurrenceRuleConversion::recurrenceRuleFromString(task->repeat());
    if (!read) {
        event.recurrenceRule.reset();
        return;
    }
    auto days = read->daysOfTheWeek();
    auto monthDays = read->daysOfTheMonth();
    auto months = read->monthsOfTheYear();
    using F = SystemRecurrenceRule::Frequency;
    if (read->frequency() == F::Weekly && days && days->size() == 1)
        days.reset();
    if (read->frequency() == F::Monthly && monthDays && monthDays->size() == 1 && anchor.isValid())
        monthDays = QList<int>{anchor.toLocalTime().date().day()};
    if (read->frequency() == F::Yearly && months && months->size() == 1 && anchor.isValid())
        months = QList<int>{anchor.toLocalTime().date().month()};
    // A COUNT in the text is the series' end when no end date is set; it
    // would otherwise be lost and the series run on without end.
    std::optional<RecurrenceEnd> ruleEnd;
    if (end.isValid())
        ruleEnd = RecurrenceEnd::withEndDate(end);
    else if (read->recurrenceEnd() && !read->recurrenceEnd()->hasEndDate())
        ruleEnd = read->recurrenceEnd();
    const SystemRecurrenceRule rule(read->frequency(), read->interval(), days, monthDays, months,
                                    read->weeksOfTheYear(), read->daysOfTheYear(), read->setPositions(),
                                    ruleEnd);
    if (const auto text = RecurrenceRuleConversion::stringForICalendar(rule))
        task->setRepeat(*text);
    event.recurrenceRule = std::make_shared<const SystemRecurrenceRule>(rule);
    event.repeats = true;
}

// ---------------------------------------------------------------- writing

void CalendarEvent::writeTaskToCalendar(EntityTask *task, RepeatSpan span, const QDateTime &formerDate,
                                        bool wasRepeatRule)
{
    if (!task || task->isDeleted())
        return;
    // This occurrence only: the task leaves its series, in the sample too.
    if (span == RepeatSpan::ThisEvent) {
        task->setRepeat(QString());
        task->setEndRepeat(QDateTime());
    }
    if (DBWorker::isSample())
        return;
    const Offsets offsets = offsetsOf(task);
    if (!calendarInUse()) {
        spreadOverSeries(task, offsets);
        return;
    }
    // A task with no calendar has no event to write: never pending, never
    // told as a failed write.
    if (CalendarWritePending::hasNoCalendar(task)) {
        CalendarWritePending::clear(task);
        spreadOverSeries(task, offsets);
        return;
    }
    if (task->status() == TaskStatus::Done || !task->dueDate().isValid()) {
        CalendarWritePending::clear(task);
        return;
    }
    // Files Undo is putting back in steps are written first: the event
    // looked for may be one of them. The window never waits for them: the
    // edit joins the queue behind them, kept pending, and is written once
    // they are.
    if (CalendarFileUndo::isWriting()) {
        CalendarWritePending::waitBehindPutBack(task, span, formerDate, wasRepeatRule);
        return;
    }
    // The task's earlier edit still waits as a plan: it goes first, and
    // this one is planned over what it leaves.
    if (CalendarWritePending::followWaitingPlan(task, span, formerDate, wasRepeatRule))
        return;
    // A write that fails keeps the task's edit pending, never undone by the
    // next inbound sync; a write that succeeds settles the ones waiting.
    QString error;
    const std::shared_ptr<EventStore> store = eventStore();
    CalendarWriteRecord::forgetLastWaiting();
    const CalendarWritePending::Writing writing(task);
    // Nothing staged by a write that failed is left for a later commit.
    auto failed = [&](const QString &link = QString()) {
        store->discardPending();
        // Its calendar went while it was edited: kept outside it, told once.
        if (CalendarWritePending::keepOutsideGoneCalendar(task, link))
            return;
        // A file no later try writes as it is: told once, never retried.
        if (store->refusedForGood())
            CalendarWritePending::refuse(task, span, formerDate, wasRepeatRule, error);
        else
            CalendarWritePending::mark(task, span, formerDate, wasRepeatRule, error, link);
    };
    auto written = [&] {
        CalendarWritePending::clear(task);
        CalendarWritePending::noteSuccess();
        CalendarWritePending::retry();
    };
    const bool repeating = wasRepeatRule || EventTaskDates::hasRepeat(task);
    // An occurrence of a series kept without a rule (listed dates) saved
    // alone leaves its series as one of a rule does.
    const bool takenOut = span == RepeatSpan::ThisEvent && heldAsSeries(task->calendarID());
    if (!repeating && !takenOut) {
        QString link;
        if (writeSingle(task, formerDate, span, &error, &link))
            written();
        else
            failed(link);
        return;
    }

    const QString oldLink = task->calendarID();
    // Those of the task's own file (one UID may stand in several).
    const QList<Event> candidates =
        oldLink.isEmpty() ? QList<Event>() : eventsOfTaskFile(task, eventsWithExternalIdentifier(oldLink));
    std::optional<Event> found;
    if (formerDate.isValid())
        found = eventByStartDateOfTask(formerDate, candidates);
    if (!found && formerDate.isValid() && !oldLink.isEmpty())
        found = occurrenceOfTask(task, formerDate);
    // Another instance of its day (a series another program made sub-daily):
    // the task's own instance is the one it stands for.
    if (found && found->start != formerDate && formerDate.isValid() && !oldLink.isEmpty())
        if (const auto exact = occurrenceOfTask(task, formerDate); exact && exact->start == formerDate)
            found = exact;
    if (!found && formerDate.isValid() && !storedEventsWithExternalIdentifier(oldLink).isEmpty()) {
        // Another program cancelled the occurrence or took it out of its
        // series, which stays: a new event or series would double the later
        // ones. The calendar keeps that change; the sync then takes the task.
        Log::line(QStringLiteral("writing %@: its occurrence is no longer in the series"), oldLink);
        CalendarWritePending::clear(task);
        return;
    }

    if (span == RepeatSpan::ThisEvent) {
        // The occurrence leaves the series for good: it is taken out of the
        // series and written as an event of its own, so that no later sync
        // gives it the rule back. Both files are one commit, planned whole:
        // the occurrence is never gone from the series without its event.
        // What the series says of the occurrence beyond the task's fields
        // stays with it; its event keeps the series' alarms as written there.
        const Event takenOut = found ? store->newEventTakenOut(*found) : store->newEvent(QString());
        if (found)
            store->takeWrittenAlarms(*found);
        if (found && !store->remove(*found, RepeatSpan::ThisEvent, false, &error)) {
            // Not taken out: nothing else is written, the whole write waits.
            failed();
            return;
        }
        task->setCalendarID(QString());
        QString link;
        if (writeSingle(task, QDateTime(), RepeatSpan::FutureEvents, &error, &link, &takenOut,
                        found ? &*found : nullptr)) {
            written();
            if (found)
                endSeriesWithOneInstance(oldLink);
        } else {
            // Its files wait as planned (the task linked to its own event
            // once they are written), or nothing was written and the whole
            // save waits as it was asked.
            task->setCalendarID(oldLink);
            failed(link);
        }
        return;
    }

    Event event = found ? *found : store->newEvent(QString());
    // A move of the occurrence moves the later ones with it, the rule
    // rewritten for them by the calendar's editor.
    setRecurrenceRuleFromEvent(event, task);
    syncTask(task, event);
    // What the user left as it was stays as the file holds it when written.
    event.savedFields = CalendarWritePending::editedFields(task);
    // A series another program made finer than a day (no task's rule can
    // hold it) goes on by its rule as written.
    if (found && found->repeats && !found->recurrenceRule)
        event.recurrenceRule.reset();
    if (!store->save(event, RepeatSpan::FutureEvents, true, &error)) {
        // The series is as it was, or its files wait to be written as
        // planned: its tasks stay, this one keeps the edit.
        failed(event.externalIdentifier());
        return;
    }
    task->setCalendarID(event.externalIdentifier());
    task->setEventFile(event.fileName);
    CalendarWritePending::clear(task);
    CalendarWritePending::noteSuccess();

    // The earlier tasks of the old series stand for what the calendar has
    // of it now (another program may have moved it since they were read):
    // the rebuild below takes them as well.
    QSet<const EntityTask *> series;
    for (EntityTask *t : liveSeries(oldLink))
        series.insert(t);
    // The later tasks of the old series are rebuilt from the calendar.
    if (!oldLink.isEmpty() && formerDate.isValid()) {
        const QDateTime from = DayBounds::startOfDay(formerDate);
        std::vector<EntityTask *> doomed;
        for (EntityTask *t : liveSeries(oldLink))
            if (t != task && EventTaskDates::dateOfTask(t).isValid() && EventTaskDates::dateOfTask(t) >= from)
                doomed.push_back(t);
        for (EntityTask *t : doomed)
            t->store()->deleteRecord(t);
    }

    SeriesFields noted;
    noted.lastModification = task->lastModificationDate();
    noted.calendarID = task->calendarID();
    noted.typeCalendarID = task->typeCalendarID();
    noted.calendarTitle = task->calendarTitle();
    noted.type = task->type();
    noted.status = task->status();
    noted.priority = task->priority();
    noted.category = task->category();
    noted.location = task->location();
    noted.project = task->project();
    noted.delegate = task->delegateToUser();
    noted.company = task->company();
    noted.modifiable = task->allowsContentModificationsFlag();
    noted.r = task->colorCalendarR();
    noted.g = task->colorCalendarG();
    noted.b = task->colorCalendarB();
    noted.a = task->colorCalendarA();

    // The series' tasks are rebuilt from the calendar (in the running app
    // in steps, the rest once they are over) and then share what it noted.
    SeriesSaveSteps::rebuildThen(task, series, [task, noted] { shareSeriesFields(task, noted); });
}

// ---------------------------------------------------------------- removing

void CalendarEvent::removeTaskFromCalendar(EntityTask *task, RepeatSpan span, bool isDeleteTasks)
{
    if (!task || task->isDeleted())
        return;
    ObjectStore *records = task->store();
    const QString link = task->calendarID();

    const bool calendar = !DBWorker::isSample() && calendarInUse();
    if (!calendar || link.isEmpty()) {
        // The store's side alone (in the sample store too).
        if (!isDeleteTasks) {
            if (calendar) {
                // Nothing on the calendar to take off; a task kept off the
                // calendar is not written to it either.
                if (span == RepeatSpan::ThisEvent) {
                    task->setRepeat(QString());
                    task->setEndRepeat(QDateTime());
                }
                return;
            }
            writeTaskToCalendar(task, span, QDateTime(), true);
            return;
        }
        std::vector<EntityTask *> doomed{task};
        if (span == RepeatSpan::FutureEvents)
            for (EntityTask *t : liveSeries(link))
                if (t != task && isLater(t, task))
                    doomed.push_back(t);
        for (EntityTask *t : doomed)
            records->deleteRecord(t);
        return;
    }

    // As a write: after the files Undo is putting back. A delete's files
    // still being removed are stopped instead (the rest removed after
    // this): a second delete right after a large one never waits for it.
    CalendarFileUndo::makeWayForWrite();
    const std::shared_ptr<EventStore> store = eventStore();
    QString error;
    // A delete of many tasks: their events' files are removed by one
    // commit, once they are all staged.
    CalendarRemovals *together = isDeleteTasks ? CalendarRemovals::current() : nullptr;
    // A remove that fails is told; its file, planned, waits to be written
    // (and the inbound sync leaves its tasks alone meanwhile).
    CalendarWriteRecord::forgetLastWaiting();
    auto removed = [&](const Event &event, RepeatSpan removedSpan, bool ok) {
        if (ok && together) {
            together->staged(event, removedSpan);
            return true;
        }
        if (ok) {
            CalendarWritePending::noteSuccess();
            return true;
        }
        // The others staged with it stay so.
        if (!together)
            store->discardPending();
        // Its file will never be written as it is: nothing waits for it.
        if (store->refusedForGood()) {
            CalendarWritePending::tellRemovalRefused(error, task);
            return false;
        }
        CalendarWriteRecord::waitToRemove(event, removedSpan);
        Log::line(QStringLiteral("removing %@: %@"), link, error);
        CalendarWritePending::tellFailure(error, task);
        return false;
    };
    // Its calendar's folder could not be listed yet (at launch): the event
    // is not known, but it is there all the same. The removal waits, told,
    // to be planned once the folder can be read.
    if (const auto c = calendarOfIdentifier(task->typeCalendarID());
        c && c->readErrors && c->unreadableFiles.isEmpty() &&
        storedEventsWithExternalIdentifier(link).isEmpty()) {
        const bool occurrence = EventTaskDates::hasRepeat(task);
        Event unknown;
        unknown.uid = link;
        unknown.calendarIdentifier = c->identifier;
        unknown.start = EventTaskDates::dateOfTask(task);
        if (occurrence)
            unknown.recurrenceId = EventRecurrenceId{unknown.start};
        error = QMLocalized("the calendar “%1” cannot be read now").arg(c->title);
        removed(unknown, occurrence ? span : RepeatSpan::FutureEvents, false);
    }
    if (!EventTaskDates::hasRepeat(task)) {
        const bool commitNow = !together;
        // Looked up once (a delete of thousands asked twice for each); an
        // event alone by its name only (every event of each UID made held
        // a delete of thousands).
        if (const auto lone = loneEventOf(link)) {
            removed(*lone, RepeatSpan::FutureEvents,
                    store->remove(*lone, RepeatSpan::FutureEvents, commitNow, &error));
        } else if (const QList<Event> stored = storedEventsWithExternalIdentifier(link);
                   std::any_of(stored.begin(), stored.end(), isSeries)) {
            // An occurrence of a series kept without a rule goes alone, as
            // the file holds it now (another program may have moved it).
            store->refresh();
            if (const auto occurrence = occurrenceOfTask(task, EventTaskDates::dateOfTask(task)))
                removed(*occurrence, RepeatSpan::ThisEvent,
                        store->remove(*occurrence, RepeatSpan::ThisEvent, commitNow, &error));
        } else if (const auto event = stored.isEmpty()
                                          ? std::nullopt
                                          : singleEventIn(task, stored, EventTaskDates::dateOfTask(task))) {
            removed(*event, RepeatSpan::FutureEvents,
                    store->remove(*event, RepeatSpan::FutureEvents, commitNow, &error));
        }
        if (isDeleteTasks)
            records->deleteRecord(task);
        else
            task->setCalendarID(QString()); // the same record lives on unlinked
        return;
    }

    // An occurrence's removal commits by itself (its series is looked at
    // after it): what was staged before it goes first.
    if (together) {
        together->commit();
        together = nullptr;
    }
    const Offsets offsets = offsetsOf(task);
    const QDateTime S = task->startDate();
    // The occurrence as the task was read, found in the files as they are
    // now: another program may have moved the series since.
    const SeriesNow series = seriesAsItIsNow(task);
    QList<Event> matches;
    if (const std::optional<Event> target = occurrenceToRemove(task, series, span))
        matches << *target;
    QDateTime ruleEnd;
    if (!series.occurrences.isEmpty() && series.occurrences.first().recurrenceRule) {
        const auto &end = series.occurrences.first().recurrenceRule->recurrenceEnd();
        if (end && end->hasEndDate())
            ruleEnd = end->endDate();
    }
    // The file's change is planned now and committed once the store holds
    // the change itself: its plan is saved with the tasks it deletes or
    // unlinks before the file is touched, so a crash between never leaves
    // a task keeping the rule of a series already cut.
    const std::optional<Event> target = matches.isEmpty() ? std::nullopt : std::optional(matches.first());
    const bool staged = target && store->remove(*target, span, false, &error);
    if (target && !staged)
        removed(*target, span, false);
    const auto commitFile = [&] {
        if (staged && removed(*target, span, store->commit(&error)))
            endSeriesWithOneInstance(link);
    };

    if (span == RepeatSpan::FutureEvents) {
        std::vector<EntityTask *> future{task};
        std::vector<EntityTask *> earlier;
        for (EntityTask *t : liveSeries(link)) {
            if (t == task)
                continue;
            (isLater(t, task) ? future : earlier).push_back(t);
        }
        for (EntityTask *t : earlier)
            t->setEndRepeat(DayBounds::endOfDay(S.isValid() ? S : task->dueDate()));
        const QDateTime now = Clock::now();
        for (EntityTask *f : future) {
            if (isDeleteTasks) {
                records->deleteRecord(f);
                continue;
            }
            // Their events are gone: they live on unlinked, so that no sync
            // takes them for tasks of removed events.
            f->setStatus(task->status());
            f->setCalendarID(QString());
            f->setLastModificationDate(task->lastModificationDate());
            f->setEndRepeat(ruleEnd);
            f->setExpirationDate(now);
            if (f == task)
                continue;
            f->setTitle(task->title());
            f->setType(task->type());
            if (task->category())
                f->setCategory(task->category());
            f->setPriority(task->priority());
            spreadAlerts(f, task, offsets);
            f->setLocation(task->location());
            f->setDetails(task->details());
            f->setDelegateToUser(task->delegateToUser());
            f->setCompany(task->company());
            f->setProject(task->project());
            f->setDueSomeDay(task->dueSomeDay());
            f->setCalendarTitle(task->calendarTitle());
            f->setTypeCalendarID(task->typeCalendarID());
            copyColour(f, task);
            f->setAllowsContentModificationsFlag(task->allowsContentModificationsFlag());
        }
        if (isDeleteTasks) {
            const std::vector<EntityTask *> left = liveSeries(link);
            if (left.size() == 1) {
                left.front()->setRepeat(QString());
                left.front()->setEndRepeat(QDateTime());
            }
        }
        commitFile();
        return;
    }

    task->setCalendarID(QString());
    task->setRepeat(QString());
    task->setEndRepeat(QDateTime());
    // Deleted with the file's plan. The series' next occurrence (and
    // whatever another program wrote meanwhile) comes with a sync after the
    // delete, never inside it: Undo takes back the user's delete alone, and
    // a delete of thousands never holds its key for a pass.
    const bool queued = isDeleteTasks && SeriesSaveSteps::isUsersChangeInApp(records);
    if (isDeleteTasks)
        records->deleteRecord(task);
    commitFile();
    if (isDeleteTasks)
        syncCalendarToAppAfterChange(task, queued);
}

// ---------------------------------------------------------------- the push

void CalendarEvent::syncAppToCalendarWithNeedCreateNewEvents(bool create)
{
    ++passesSoFar().outbound;
    if (DBWorker::isSample())
        return;
    const auto groups = DBWorker::getTasksGroupedCalendarIDfromTasks(
        DBWorker::getAllTasksWithCalendarTitle(OwnCalendarTitle));
    if (!hasAccesToCalendar() || !isOurCalendar())
        return;
    const std::shared_ptr<EventStore> store = eventStore();
    for (const auto &group : groups) {
        if (group.size() != 1)
            continue;
        EntityTask *t = group.front();
        if (t->isDeleted())
            continue;
        const bool eligible = t->status() != TaskStatus::Done && t->dueDate().isValid();
        if (eligible && !t->calendarID().isEmpty()) {
            const QList<Event> found = storedEventsWithExternalIdentifier(t->calendarID());
            std::optional<Event> event;
            if (!found.isEmpty())
                event = found.first();
            else if (create)
                event = store->newEvent(QString());
            if (event) {
                syncTask(t, *event);
                QString error;
                if (store->save(*event, RepeatSpan::FutureEvents, false, &error))
                    t->setCalendarID(event->externalIdentifier());
                else
                    Log::line(QStringLiteral("Error -saveCalendar: %@"), error);
            }
        }
        if (eligible && create && t->calendarID().isEmpty()) {
            if (const auto event = getEventByTitleOfTask(t))
                t->setCalendarID(event->externalIdentifier());
            else
                writeTaskToCalendar(t, RepeatSpan::ThisEvent, QDateTime(), false);
        } else if (!eligible && !t->calendarID().isEmpty()) {
            removeTaskFromCalendar(t, RepeatSpan::ThisEvent, false);
        }
    }
    QString error;
    store->commit(&error);
}
