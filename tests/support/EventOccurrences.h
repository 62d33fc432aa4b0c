#pragma once

#include "platform/calendar/EventAlarm.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <string>
#include <vector>

// An occurrence as another reader of the calendar folder finds it: its
// times, title and alarms, compared as one line of text each.
struct EventOccurrence {
    QDateTime start;
    QDateTime end;
    bool allDay = false;
    QString title;
    QList<EventAlarm> alarms;
    bool operator<(const EventOccurrence &o) const { return start < o.start; }
};

inline std::string describe(const std::vector<EventOccurrence> &list)
{
    std::string out;
    for (const EventOccurrence &o : list) {
        QString line = o.start.toUTC().toString(QStringLiteral("MM-dd HH:mm")) + QStringLiteral(" to ") +
                       o.end.toUTC().toString(QStringLiteral("MM-dd HH:mm ")) +
                       (o.allDay ? QStringLiteral("all-day ") : QString()) + o.title;
        for (const EventAlarm &a : o.alarms)
            line += a.isAbsolute() ? QStringLiteral(" @") + a.absoluteDate.toUTC().toString(Qt::ISODate)
                                   : QStringLiteral(" %1s").arg(*a.offsetSeconds);
        out += line.toStdString() + "\n";
    }
    return out;
}
