#pragma once

#include "platform/calendar/EventRecurrenceId.h"
#include "platform/calendar/IcalZones.h"

#include <QDateTime>
#include <QString>
#include <libical/ical.h>
#include <optional>

// A DATE or DATE-TIME value of a file, as written (wall clock) with what it
// is relative to. Conversions follow RFC 5545 §3.3.5: a local time inside a
// spring-forward gap takes the offset before the change, a repeated local
// time means its first occurrence. libical's own conversions are not used
// for this: its iterator mishandles the gap.
struct IcalTime {
    // Year..second as written; the zone is never set.
    icaltimetype wall = icaltime_null_time();
    EventRecurrenceId::ValueType valueType = EventRecurrenceId::ValueType::Utc;
    // For a zoned value; null when the TZID is unknown (then local time).
    icaltimezone *zone = nullptr;
    QString tzid;

    // Reads the value of a DTSTART-like property, resolving its TZID through
    // the file's VTIMEZONEs, then libical's built-in zones. Nothing, with an
    // error, when the value is missing or an impossible date (libical accepts
    // 31 April without complaint).
    static std::optional<IcalTime> fromProperty(icalproperty *property, const IcalZones &zones,
                                                QString *error);
    static std::optional<IcalTime> fromValue(icaltimetype value, const char *tzid, const IcalZones &zones,
                                             QString *error);
    static bool isValidValue(const icaltimetype &value);

    bool isDate() const { return valueType == EventRecurrenceId::ValueType::Date; }
    // The instant this value names.
    QDateTime toInstant() const { return instantOfWall(wall); }
    // The instant of another wall-clock time in this value's zone.
    QDateTime instantOfWall(const icaltimetype &wallTime) const;
    // The same instant in seconds since the epoch (a series' expansion
    // compares thousands of them).
    qint64 utcSecondsOfWall(const icaltimetype &wallTime) const;
    // The wall-clock time in this value's zone of an instant (a DATE for a
    // date value).
    icaltimetype wallOfInstant(const QDateTime &instant) const;
    // The same on wall-clock seconds since 1970-01-01 00:00 (a series steps
    // thousands of them): the instant of a wall time, and the wall time of
    // an instant.
    qint64 utcSecondsOfWallSeconds(qint64 wall) const;
    qint64 wallSecondsOfUtc(qint64 utcSeconds) const;
    static qint64 wallSeconds(const icaltimetype &wallTime);
    static icaltimetype wallFromSeconds(qint64 seconds, bool isDate);
    EventRecurrenceId recurrenceId() const;
    // The same wall time and zone, other fields of another value.
    IcalTime withWall(const icaltimetype &wallTime) const;
    // This RECURRENCE-ID or EXDATE as it names an instance of the series
    // starting at seriesStart: for an all-day series a date-time (Google's
    // exports write 20261225T000000Z) names the occurrence of its date as
    // written, whatever the zone it is read in.
    IcalTime namingInstanceOf(const IcalTime &seriesStart) const;

    // Seconds east of UTC at an instant, for a libical zone or (null) local time.
    static int offsetAt(icaltimezone *zone, qint64 utcSeconds);
    // libical's built-in zone of a TZID no VTIMEZONE of the file defines: by
    // its TZID or location, else a Windows zone name's (Exchange and Office
    // 365 write "W. Europe Standard Time" without a VTIMEZONE). Null when
    // nothing knows the name.
    static icaltimezone *builtinZone(const char *tzid);
    // A UTC date-time UNTIL of a series of dates (RFC 5545 wants a date
    // there) as the date it names: Exchange writes the local midnight of the
    // last day in UTC, which in the writer's zone (UTC-10 to UTC+13) is the
    // date of UNTIL + 13 hours. So every zone gets the same occurrences.
    // Google writes 23:59:59 UTC of the last day: that date itself.
    static icaltimetype untilOfDates(const icaltimetype &until);
};
