#pragma once

#include "platform/calendar/CalendarSource.h"
#include "platform/calendar/RepeatSpan.h"
#include "platform/calendar/SystemCalendar.h"

#include <QDateTime>
#include <QString>
#include <vector>

class EntityTask;

// What CalendarEvent asks of the system calendar. The offline bridge
// answers as a system without calendar access; tests install fakes.
class CalendarBridge
{
public:
    virtual ~CalendarBridge() = default;

    // Access to the system calendar's events as the system reports it.
    virtual bool hasAccesToAppleCalendar() = 0;
    // The stored refusal for changing repeating tasks; empty when allowed.
    virtual QString repeatTaskRefusalMessage() = 0;
    // Creates or updates the task's event (this event alone takes the
    // occurrence out of its series). Does not save the store.
    virtual void initEventCalendarFromTask(EntityTask *task, RepeatSpan span, const QDateTime &formerDate,
                                           bool wasRepeatRule) = 0;
    // Removes the task's event; with isDeleteTasks the record is deleted too
    // (future events: with the later stored tasks of its series). Does not save.
    virtual void removeEventCalendarFromTask(EntityTask *task, RepeatSpan span, bool isDeleteTasks) = 0;

    // The system's calendars and their sources; none without access.
    virtual std::vector<SystemCalendar> calendars() { return {}; }
    virtual std::vector<CalendarSource> sources() { return {}; }
    // The system's calendar for new events (its identifier); empty for none.
    virtual QString defaultCalendarIdentifier() { return {}; }
};
