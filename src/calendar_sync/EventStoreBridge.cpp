/*
 * Keeps no state of its own: each call goes straight to CalendarEvent's static functions or to the
 * event store it hands out, with results converted where the interface's types differ.
 */
#include "calendar_sync/EventStoreBridge.h"

#include "calendar_sync/CalendarEvent.h"
#include "platform/calendar/EventStore.h"

bool EventStoreBridge::hasAccesToAppleCalendar()
{
    return CalendarEvent::systemCalendarAccess();
}

QString EventStoreBridge::repeatTaskRefusalMessage()
{
    return CalendarEvent::recordedRefusal();
}

std::vector<SystemCalendar> EventStoreBridge::calendars()
{
    // Held in a named list so that begin() and end() below belong to the same one; two separate
    // calls could give iterators into different temporaries.
    const QList<SystemCalendar> all = CalendarEvent::eventStore()->calendars();
    return std::vector<SystemCalendar>(all.begin(), all.end());
}

std::vector<CalendarSource> EventStoreBridge::sources()
{
    const QList<CalendarSource> all = CalendarEvent::eventStore()->sources();
    return std::vector<CalendarSource>(all.begin(), all.end());
}

QString EventStoreBridge::defaultCalendarIdentifier()
{
    const auto calendar = CalendarEvent::eventStore()->defaultCalendarForNewEvents();
    // Without a default calendar the caller gets an empty string, with no separate error.
    return calendar ? calendar->identifier : QString();
}

void EventStoreBridge::initEventCalendarFromTask(EntityTask *task, RepeatSpan span, const QDateTime &formerDate,
                                                 bool wasRepeatRule)
{
    CalendarEvent::writeTaskToCalendar(task, span, formerDate, wasRepeatRule);
}

void EventStoreBridge::removeEventCalendarFromTask(EntityTask *task, RepeatSpan span, bool isDeleteTasks)
{
    CalendarEvent::removeTaskFromCalendar(task, span, isDeleteTasks);
}
