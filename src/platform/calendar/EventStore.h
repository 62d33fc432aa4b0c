#pragma once

#include "platform/calendar/CalendarAuthorization.h"
#include "platform/calendar/CalendarSource.h"
#include "platform/calendar/Event.h"
#include "platform/calendar/SystemCalendar.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <functional>
#include <optional>

// The system calendar as the program sees it: its sources, calendars and
// events. Calendars and events are values taken at the last refresh().
class EventStore
{
public:
    virtual ~EventStore() = default;

    virtual CalendarAuthorization authorizationStatus() const = 0;
    // Asks for access to the events. The answer always comes later, by a
    // queued call on the main thread, never inside this call.
    virtual void requestAccess(std::function<void(bool granted)> answer) = 0;

    // Reads the system calendar afresh (sources, calendars, changed files).
    virtual void refresh() = 0;

    virtual QList<CalendarSource> sources() const = 0;
    // Every calendar of every source, in store order.
    virtual QList<SystemCalendar> calendars() const = 0;
    virtual std::optional<SystemCalendar> calendarWithIdentifier(const QString &identifier) const = 0;
    virtual std::optional<CalendarSource> sourceWithIdentifier(const QString &identifier) const = 0;
    // The system's default calendar for new events, if any.
    virtual std::optional<SystemCalendar> defaultCalendarForNewEvents() const = 0;

    // The single events overlapping [start, end] and every occurrence of each
    // series overlapping it, in the given calendars.
    virtual QList<Event> events(const QDateTime &start, const QDateTime &end,
                                const QStringList &calendarIdentifiers) = 0;
    // Every stored event with this UID in any calendar, chosen or not, at its
    // own dates (a series once, by its first instance; overrides apart).
    // One UID in two files or calendars gives both; they are never merged.
    virtual QList<Event> eventsWithExternalIdentifier(const QString &uid) = 0;
};
