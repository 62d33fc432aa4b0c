#pragma once

#include "platform/calendar/CalendarSource.h"
#include "platform/calendar/EventParticipant.h"
#include "platform/calendar/SystemCalendar.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

class EntityTask;

// What the task panel needs of an event: whether others are invited and by
// whom.
struct EventInvitation {
    bool hasAttendees = false;
    std::optional<EventParticipant> organizer;
};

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
    // Creates or updates the task's event (span 0 takes the occurrence out
    // of its series). Does not save the store.
    virtual void initEventCalendarFromTask(EntityTask *task, int span, const QDateTime &formerDate,
                                           bool wasRepeatRule) = 0;
    // Removes the task's event; with isDeleteTasks the record is deleted too
    // (span 1: with the later stored tasks of its series). Does not save.
    virtual void removeEventCalendarFromTask(EntityTask *task, int span, bool isDeleteTasks) = 0;

    // The system's calendars and their sources; none without access.
    virtual std::vector<SystemCalendar> calendars() { return {}; }
    virtual std::vector<CalendarSource> sources() { return {}; }
    // The system's calendar for new events (its identifier); empty for none.
    virtual QString defaultCalendarIdentifier() { return {}; }
    // The events within the sync window with this external identifier.
    virtual std::vector<EventInvitation> eventsWithExternalIdentifier(const QString &) { return {}; }
    // The given and family names the system contacts hold for a
    // participant; none while the contacts are not read.
    virtual std::optional<std::pair<QString, QString>> contactNamesOfParticipant(const EventParticipant &)
    {
        return std::nullopt;
    }
};
