#pragma once

#include <QDateTime>
#include <optional>

// An alarm of an event: either an offset in seconds from the event's start
// (negative before it) or an absolute moment.
struct EventAlarm {
    std::optional<qint64> offsetSeconds;
    QDateTime absoluteDate;
    // The VALARM as its file holds it, given only for a copy written into
    // another event (an occurrence taken out of its series); not compared.
    QByteArray written;

    static EventAlarm relative(qint64 seconds) { return EventAlarm{seconds, QDateTime(), {}}; }
    static EventAlarm absolute(const QDateTime &moment) { return EventAlarm{std::nullopt, moment, {}}; }
    bool isAbsolute() const { return !offsetSeconds.has_value(); }
    bool operator==(const EventAlarm &o) const
    {
        return offsetSeconds == o.offsetSeconds && absoluteDate == o.absoluteDate;
    }
};
