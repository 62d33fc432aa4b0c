#include "calendar_sync/CalendarRemovals.h"

#include "calendar_sync/CalendarEvent.h"
#include "calendar_sync/CalendarWritePending.h"
#include "calendar_sync/CalendarWriteRecord.h"
#include "platform/Log.h"
#include "platform/calendar/EventStore.h"

namespace
{
CalendarRemovals *&living()
{
    static CalendarRemovals *removals = nullptr;
    return removals;
}
} // namespace

CalendarRemovals::CalendarRemovals(const ObjectStore *store) : m_outer(living()), m_kept(store)
{
    living() = this;
}

CalendarRemovals::~CalendarRemovals()
{
    living() = m_outer;
    commit();
}

CalendarRemovals *CalendarRemovals::current()
{
    return living();
}

void CalendarRemovals::staged(const Event &event, RepeatSpan span)
{
    m_staged.push_back(
        {event.storedCalendarIdentifier.isEmpty() ? event.calendarIdentifier : event.storedCalendarIdentifier,
         event.fileName, event.uid, event.start, event.recurrenceId, span});
}

Event CalendarRemovals::Staged::event() const
{
    Event e;
    e.calendarIdentifier = calendar;
    e.storedCalendarIdentifier = calendar;
    e.fileName = fileName;
    e.uid = uid;
    e.start = start;
    e.recurrenceId = recurrenceId;
    return e;
}

void CalendarRemovals::commit()
{
    const std::vector<Staged> staged = std::exchange(m_staged, {});
    if (staged.empty())
        return;
    const std::shared_ptr<EventStore> store = CalendarEvent::eventStore();
    CalendarWriteRecord::forgetLastWaiting();
    QString error;
    if (store->commitApart(&error)) {
        CalendarWritePending::noteSuccess();
        return;
    }
    // Planned and waiting (the store could not keep its plan, or a file
    // failed): told already, written from its plan later.
    if (CalendarWriteRecord::lastLeftWaiting())
        return;
    // Nothing was written: each event alone, as a removal of one is made.
    store->discardPending();
    Log::line(QStringLiteral("calendar: the removals could not be planned together (%@); one at a time"),
              error);
    for (const Staged &s : staged) {
        const Event event = s.event();
        const RepeatSpan span = s.span;
        QString failed;
        CalendarWriteRecord::forgetLastWaiting();
        if (store->remove(event, span, true, &failed)) {
            CalendarWritePending::noteSuccess();
            continue;
        }
        store->discardPending();
        // A file it will never write as it is waits for nothing.
        if (!store->refusedForGood())
            CalendarWriteRecord::waitToRemove(event, span);
        Log::line(QStringLiteral("removing %@: %@"), event.uid, failed);
        CalendarWritePending::tellFailure(failed);
    }
}
