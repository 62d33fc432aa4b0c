#include "calendar_sync/CalendarReplay.h"

#include "calendar_sync/CalendarEvent.h"
#include "calendar_sync/CalendarFileUndo.h"
#include "calendar_sync/CalendarWritePending.h"
#include "calendar_sync/CalendarWriteRecord.h"
#include "calendar_sync/EventTaskDates.h"
#include "calendar_sync/VanishedTasks.h"
#include "platform/Log.h"
#include "platform/calendar/EventStore.h"
#include "store/DBWorker.h"
#include "store/EntityTask.h"

#include <algorithm>
#include <optional>

namespace
{

QString textValue(const Record::Value &v)
{
    const QString *text = std::get_if<QString>(&v);
    return text ? *text : QString();
}

QDateTime dateValue(const Record::Value &v)
{
    const qint64 *ms = std::get_if<qint64>(&v);
    return ms ? QDateTime::fromMSecsSinceEpoch(*ms) : QDateTime();
}

// The date the task's event stood on before the replay (its start, else its
// due date, as the event is placed).
QDateTime formerDayOf(const StoreUndoLog::Replay &replay, EntityTask *task)
{
    using A = EntityTask::Attr;
    const bool dueFirst = task->type() == TaskType::EmailCall;
    const auto start = replay.was(task, A::startDate);
    const auto due = replay.was(task, A::dueDate);
    QDateTime day = dueFirst ? (due ? dateValue(*due) : task->dueDate())
                             : (start ? dateValue(*start) : task->startDate());
    if (!day.isValid())
        day = due ? dateValue(*due) : task->dueDate();
    return day.isValid() ? day : EventTaskDates::dateOfTask(task);
}

// As the task services decide at a save: a done task and one without a
// start (but an Email/Call) keep no event.
bool keepsNoEventAfterReplay(const EntityTask *task)
{
    return task->status() == TaskStatus::Done ||
           (!task->startDate().isValid() && task->type() != TaskType::EmailCall);
}

bool chosenCalendarInUse()
{
    return !DBWorker::isSample() && CalendarEvent::hasAccesToCalendar() &&
           !CalendarEvent::getAllAccessCalendars().isEmpty();
}

bool linkedByAnother(const QString &link, const EntityTask *task)
{
    for (EntityTask *t : DBWorker::getAllTasksWithCalendarID(link))
        if (t != task && !t->isDeleted())
            return true;
    return false;
}

// The event of a task taken out of the store: gone with it, unless another
// task still names it (an occurrence of a series: then only that one).
void removeEventOfDeleted(EntityTask *task, const QString &link, const QDateTime &day)
{
    CalendarWritePending::clear(task);
    if (link.isEmpty())
        return;
    const QList<Event> stored = CalendarEvent::storedEventsWithExternalIdentifier(link);
    if (stored.isEmpty())
        return;
    const bool shared = linkedByAnother(link, task);
    std::optional<Event> event;
    if (!shared && stored.size() == 1)
        event = stored.first();
    else if (day.isValid())
        event = CalendarEvent::eventByStartDateOfTask(
            day, shared ? CalendarEvent::eventsWithExternalIdentifier(link) : stored);
    if (!event)
        return;
    QString error;
    if (!CalendarEvent::eventStore()->remove(
            *event, shared ? RepeatSpan::ThisEvent : RepeatSpan::FutureEvents, true, &error))
        Log::line(QStringLiteral("removing %@: %@"), link, error);
}

// Whether the replay set any field the task's event is written from.
bool touchesEventFields(const StoreUndoLog::Replay &replay, const EntityTask *task)
{
    using A = EntityTask::Attr;
    static const int fields[] = {A::title,     A::details,    A::type,          A::status,      A::startDate,
                                 A::dueDate,   A::dueSomeDay, A::alert,         A::secondAlert, A::repeat,
                                 A::endRepeat, A::calendarID, A::typeCalendarID};
    return std::any_of(std::begin(fields), std::end(fields),
                       [&](int attr) { return replay.was(task, attr).has_value(); });
}

} // namespace

void CalendarReplay::follow(const StoreUndoLog::Replay &replay)
{
    // The marks of edits waiting to be written, as the step found (left)
    // them.
    CalendarWritePending::followReplay(replay);
    CalendarWriteRecord::followReplay(replay);
    VanishedTasks::followReplay(replay);
    if (!chosenCalendarInUse())
        return;
    using A = EntityTask::Attr;
    // The tasks whose edit waits, asked once, before the put-back below: its
    // own files (thousands after a large delete) would be among those
    // waiting then, and their tasks are left to it all the same. (One it
    // finished first counts as waiting still: its tasks' events are
    // written as the store holds them, as their retry would.)
    std::optional<QSet<const EntityTask *>> pending;
    {
        std::vector<EntityTask *> unchanged;
        for (Record *r : replay.records)
            if (r->entityIndex() == EntityTask::EntityIndex && !r->isDeleted() &&
                !touchesEventFields(replay, static_cast<const EntityTask *>(r)))
                unchanged.push_back(static_cast<EntityTask *>(r));
        if (!unchanged.empty())
            pending = CalendarWritePending::pendingAmong(unchanged);
    }
    // The files as the step found them (Undo) or left them (Redo): their
    // tasks are as they were then, nothing more to write for them.
    const QSet<QString> putBack = CalendarFileUndo::putBack(replay);
    const auto isPending = [&pending](const EntityTask *task) { return pending && pending->contains(task); };
    for (Record *r : replay.records) {
        if (r->entityIndex() != EntityTask::EntityIndex)
            continue;
        auto *task = static_cast<EntityTask *>(r);
        const auto was = replay.was(task, A::calendarID);
        const QString linkWas = was ? textValue(*was) : task->calendarID();
        if (putBack.contains(linkWas) || putBack.contains(task->calendarID()))
            continue;
        // A delete that removed no file of it (its event was already gone,
        // or in no file) puts none back, nor removes one at its Redo: the
        // task comes back, or goes again, as it was, and the calendar stays
        // as it is. (A removal left waiting is the step's, taken back or
        // set again with it.)
        if (replay.replaysDeleteOf(task))
            continue;
        // A step that changed none of the event's fields (a project, contact
        // or company deleted, the task unlinked from it) changed no file:
        // Undo and Redo change none either, whatever another program wrote.
        // So too a task brought back whose removal removed no file (its
        // event was nowhere): none is written for it.
        if (!task->isDeleted() && !touchesEventFields(replay, task) && !isPending(task))
            continue;
        // A step whose write was refused for good wrote nothing: its Undo
        // and Redo have nothing to write either (and tell nothing again).
        if (!task->isDeleted() && CalendarWritePending::refusedIn(replay, task))
            continue;
        // Nor does the Undo of a step whose write never happened.
        if (!task->isDeleted() && CalendarWritePending::unwrittenIn(replay, task))
            continue;
        const QDateTime day = formerDayOf(replay, task);
        if (task->isDeleted()) {
            removeEventOfDeleted(task, task->calendarID().isEmpty() ? linkWas : task->calendarID(), day);
            continue;
        }
        // The replay may have put back a link its change had cleared, or
        // cleared the one a write gave since: the event that stands now is
        // the one to change.
        if (task->calendarID().isEmpty() && !linkWas.isEmpty())
            task->setCalendarID(linkWas);
        const QString link = task->calendarID();
        const bool series =
            EventTaskDates::hasRepeat(task) || (!link.isEmpty() && linkedByAnother(link, task));
        if (keepsNoEventAfterReplay(task)) {
            // An occurrence goes alone, as "Save This Task Only" takes it.
            if (!link.isEmpty())
                CalendarEvent::removeEventCalendarFromTask(
                    task, series ? RepeatSpan::ThisEvent : RepeatSpan::FutureEvents, false);
            CalendarWritePending::clear(task);
            continue;
        }
        if (!series) {
            CalendarEvent::initEventCalendarFromTask(task, RepeatSpan::FutureEvents, day, false);
            continue;
        }
        // Its files could not be put back (written since by someone else):
        // an occurrence whose event was taken out of its series (done or
        // deleted alone) comes back as an event of its own; one its series
        // still holds is left to it.
        // A series no file holds any more (another program deleted it) was
        // not the step's to write: nothing brings it back.
        if (CalendarEvent::storedEventsWithExternalIdentifier(link).isEmpty())
            continue;
        const QList<Event> occurrences = CalendarEvent::eventsWithExternalIdentifier(link);
        if (day.isValid() && CalendarEvent::eventByStartDateOfTask(day, occurrences))
            continue;
        task->setCalendarID(QString());
        CalendarEvent::initEventCalendarFromTask(task, RepeatSpan::ThisEvent, QDateTime(), false);
    }
}
