/*
 * Queries scan the lists in order and hand back copies, so a caller changes stored data only
 * through the write methods or the public lists. Saving, removing and moving an event first pass
 * canWrite, which leaves lists and counters untouched when it refuses. Occurrences of a series
 * share a uid and are told apart by their original start, which also decides what "this and all
 * future" covers. Creating, renaming and removing calendars make their own checks and leave the
 * commit count alone.
 */
#include "platform/calendar/InMemoryEventStore.h"

#include <QCoreApplication>
#include <algorithm>

namespace
{
// The presence of a recurrence id is compared first, so the last test reads both ids only when
// both exist. The current start plays no part: an occurrence moved to another hour still matches
// its stored entry.
bool sameInstance(const Event &a, const Event &b)
{
    return a.uid == b.uid && a.recurrenceId.has_value() == b.recurrenceId.has_value() &&
           (!a.recurrenceId || a.recurrenceId->originalStart == b.recurrenceId->originalStart);
}

// Falls back to the event's own start, so entries without a recurrence id can be ordered against
// an occurrence too.
QDateTime originalStart(const Event &e)
{
    return e.recurrenceId ? e.recurrenceId->originalStart : e.start;
}
} // namespace

void InMemoryEventStore::requestAccess(std::function<void(bool granted)> answer)
{
    // Queued, so the answer comes from the application's event loop, after this call has returned.
    // The application object must exist, and the store must live until the queued call has run.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, answer]() {
            // Only an undecided state changes; after that, requestGrants has no effect and the
            // earlier decision is reported again.
            if (authorization == CalendarAuthorization::NotDetermined)
                authorization =
                    requestGrants ? CalendarAuthorization::Authorized : CalendarAuthorization::Denied;
            if (answer)
                answer(authorization == CalendarAuthorization::Authorized);
        },
        Qt::QueuedConnection);
}

std::optional<SystemCalendar> InMemoryEventStore::calendarWithIdentifier(const QString &identifier) const
{
    for (const SystemCalendar &c : calendarList) {
        if (c.identifier == identifier)
            return c;
    }
    return std::nullopt;
}

std::optional<CalendarSource> InMemoryEventStore::sourceWithIdentifier(const QString &identifier) const
{
    for (const CalendarSource &s : sourceList) {
        if (s.identifier == identifier)
            return s;
    }
    return std::nullopt;
}

std::optional<SystemCalendar> InMemoryEventStore::defaultCalendarForNewEvents() const
{
    // A configured default that is unknown or read-only is passed over for the first writable
    // calendar in list order.
    if (auto c = calendarWithIdentifier(defaultCalendar); c && c->allowsContentModifications)
        return c;
    for (const SystemCalendar &c : calendarList) {
        if (c.allowsContentModifications)
            return c;
    }
    return std::nullopt;
}

QList<Event> InMemoryEventStore::events(const QDateTime &start, const QDateTime &end,
                                        const QStringList &calendarIdentifiers)
{
    QList<Event> out;
    for (const Event &e : eventList) {
        // For a window from 10:00 to 12:00, an event from 9:00 to 10:00 is left out, while one
        // starting at 12:00 is included. The second test lets in an event without length at
        // exactly 10:00. An empty calendar list matches nothing.
        if (calendarIdentifiers.contains(e.calendarIdentifier) && e.start <= end &&
            (e.end > start || (e.end == e.start && e.start >= start)))
            out << e;
    }
    return out;
}

QList<Event> InMemoryEventStore::eventsWithExternalIdentifier(const QString &uid)
{
    QList<Event> out;
    for (const Event &e : eventList) {
        if (e.uid == uid)
            out << e;
    }
    return out;
}

QList<Event> InMemoryEventStore::storedEvents(const QString &calendarIdentifier)
{
    QList<Event> out;
    for (const Event &e : eventList) {
        if (e.calendarIdentifier == calendarIdentifier)
            out << e;
    }
    return out;
}

Event InMemoryEventStore::newEvent(const QString &calendarIdentifier)
{
    Event e;
    e.calendarIdentifier = calendarIdentifier;
    return e;
}

bool InMemoryEventStore::canWrite(const QString &calendarIdentifier, QString *error) const
{
    QString ignored;
    QString &message = error ? *error : ignored;
    // Checked first, so a forced failure hides any problem with the calendar itself.
    if (!failWrites.isEmpty()) {
        message = failWrites;
        return false;
    }
    if (calendarIdentifier.isEmpty()) {
        message = QStringLiteral("The event has no calendar.");
        return false;
    }
    const auto calendar = calendarWithIdentifier(calendarIdentifier);
    if (!calendar || !calendar->allowsContentModifications) {
        message = QStringLiteral("The calendar cannot be written.");
        return false;
    }
    return true;
}

bool InMemoryEventStore::save(Event &event, RepeatSpan span, bool commitNow, QString *error)
{
    if (!canWrite(event.calendarIdentifier, error))
        return false;
    if (event.isNew()) {
        // The uid is written into the caller's event, so saving it again replaces this entry. The
        // counter is shared with createCalendar: after memory-1 the next calendar is calendar-2.
        event.uid = QStringLiteral("memory-%1").arg(++m_next);
        event.fileName = event.uid + QStringLiteral(".ics");
    } else if (span == RepeatSpan::FutureEvents && event.recurrenceId) {
        // This and all future: the later occurrences follow the new title.
        for (Event &e : eventList) {
            // Strictly later, as the occurrence itself is stored below. With occurrences on days
            // 1, 2 and 3, saving day 2 passes its title and calendar to day 3, whose times stay,
            // and leaves day 1 alone.
            if (e.uid == event.uid && originalStart(e) > event.recurrenceId->originalStart) {
                e.title = event.title;
                e.calendarIdentifier = event.calendarIdentifier;
                e.storedCalendarIdentifier = event.calendarIdentifier;
            }
        }
    }
    // Set before the copy is stored, so the caller's event and the stored one agree on where it
    // lives.
    event.storedCalendarIdentifier = event.calendarIdentifier;
    const auto found = std::find_if(eventList.begin(), eventList.end(),
                                    [&](const Event &e) { return sameInstance(e, event); });
    if (found != eventList.end())
        *found = event;
    else
        eventList << event;
    if (commitNow)
        ++commits;
    return true;
}

bool InMemoryEventStore::remove(const Event &event, RepeatSpan span, bool commitNow, QString *error)
{
    // The stored calendar counts first, since the caller may have picked another one without
    // saving it.
    if (!canWrite(event.storedCalendarIdentifier.isEmpty() ? event.calendarIdentifier
                                                           : event.storedCalendarIdentifier,
                  error))
        return false;
    eventList.removeIf([&](const Event &e) {
        if (e.uid != event.uid)
            return false;
        // Without a recurrence id the whole series goes, whatever the span.
        if (!event.recurrenceId)
            return true;
        // Unlike in save, the given occurrence is included: removing from day 2 on takes days 2
        // and 3.
        return span == RepeatSpan::FutureEvents ? originalStart(e) >= event.recurrenceId->originalStart
                                    : sameInstance(e, event);
    });
    if (commitNow)
        ++commits;
    return true;
}

bool InMemoryEventStore::commit(QString *error)
{
    if (!failWrites.isEmpty()) {
        if (error)
            *error = failWrites;
        return false;
    }
    ++commits;
    return true;
}

bool InMemoryEventStore::moveEvent(Event &event, const QString &calendarIdentifier, bool commitNow,
                                   QString *error)
{
    // Only the destination has to be writable.
    if (!canWrite(calendarIdentifier, error))
        return false;
    // Each entry with this uid moves, so a series stays together in one calendar.
    for (Event &e : eventList) {
        if (e.uid == event.uid) {
            e.calendarIdentifier = calendarIdentifier;
            e.storedCalendarIdentifier = calendarIdentifier;
        }
    }
    event.calendarIdentifier = calendarIdentifier;
    event.storedCalendarIdentifier = calendarIdentifier;
    if (commitNow)
        ++commits;
    return true;
}

std::optional<SystemCalendar> InMemoryEventStore::createCalendar(const QString &sourceIdentifier,
                                                                 const QString &title, QString *error)
{
    if (!sourceWithIdentifier(sourceIdentifier)) {
        if (error)
            *error = QStringLiteral("The calendar source is gone.");
        return std::nullopt;
    }
    SystemCalendar calendar;
    calendar.identifier = QStringLiteral("calendar-%1").arg(++m_next);
    calendar.title = title;
    calendar.sourceIdentifier = sourceIdentifier;
    calendar.color = QColor(0x40, 0x80, 0xc0);
    calendarList << calendar;
    return calendar;
}

bool InMemoryEventStore::renameCalendar(const QString &identifier, const QString &title, QString *error)
{
    for (SystemCalendar &c : calendarList) {
        // A read-only calendar fails just as an unknown one does.
        if (c.identifier == identifier && c.allowsContentModifications) {
            c.title = title;
            return true;
        }
    }
    if (error)
        *error = QStringLiteral("The calendar cannot be renamed.");
    return false;
}

bool InMemoryEventStore::removeCalendar(const QString &identifier, QString *error)
{
    // Refusing while events remain keeps them from pointing to a calendar that is gone.
    for (const Event &e : eventList) {
        if (e.calendarIdentifier == identifier) {
            if (error)
                *error = QStringLiteral("The calendar still holds events.");
            return false;
        }
    }
    const qsizetype before = calendarList.size();
    calendarList.removeIf([&](const SystemCalendar &c) { return c.identifier == identifier; });
    // An unknown identifier removes nothing, so the size stays the same and the result is false.
    return calendarList.size() < before;
}
