#pragma once

#include <QDateTime>
#include <QString>

// What the store needs to know of one system-calendar event to find the task
// that stands for it (filled in by the calendar bridge).
struct CalendarEventInfo {
    QString title;
    QString externalIdentifier; // empty when the event has none
    QDateTime startDate;
    QDateTime endDate;
    bool hasRecurrenceRule = false;
};

// The program's own system calendar, as the one-time conversion needs it.
struct CalendarInfo {
    QString title;
    QString identifierText; // CalendarEvent::identifierOfCalendar
    double red = 0, green = 0, blue = 0, alpha = 1;
    bool allowsContentModifications = true;
};
