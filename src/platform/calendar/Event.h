#pragma once

#include "platform/SystemRecurrenceRule.h"
#include "platform/calendar/EventAlarm.h"
#include "platform/calendar/EventParticipant.h"
#include "platform/calendar/EventRecurrenceId.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

// One event or one occurrence of a repeating event, as a value. It names the
// file it came from so that a save or a removal finds it again.
struct Event {
    QString calendarIdentifier;
    // The file's name inside its calendar folder; empty for an unsaved event.
    QString fileName;
    // The calendar whose folder holds the file (set by the store). A save
    // with another calendarIdentifier moves the event there.
    QString storedCalendarIdentifier;
    // The event's UID, which is also its external identifier.
    QString uid;
    // Set for an occurrence of a series (a computed one or an override).
    std::optional<EventRecurrenceId> recurrenceId;
    // An override of one instance, stored in the file beside its master.
    bool isDetached = false;

    QDateTime start;
    QDateTime end;
    bool allDay = false;
    QString title;
    QString notes;
    QString location;
    // GEO; 0, 0 when the event has none.
    double latitude = 0;
    double longitude = 0;
    QList<EventAlarm> alarms;
    QList<EventParticipant> attendees;
    std::optional<EventParticipant> organizer;
    // The first RRULE of the series (an override reports its master's);
    // shared, as every occurrence of a series carries it.
    std::shared_ptr<const SystemRecurrenceRule> recurrenceRule;
    // The series has more than one instance (RRULE or RDATE).
    bool repeats = false;
    // A new event made of an occurrence taken out of its series: that
    // occurrence's VEVENT as its file held it, without the series' parts.
    // The new event keeps whatever it holds beyond the fields above (class,
    // categories, transparency, links, X- properties ...).
    QByteArray takenOutText;
    // The fields a save may write (EventIntent::Field bits): those the user
    // changed; every other one stays as the file holds it when written.
    unsigned savedFields = ~0u;

    QString externalIdentifier() const { return uid; }
    bool hasRecurrenceRules() const { return recurrenceRule != nullptr; }
    bool isNew() const { return fileName.isEmpty(); }
};
