/*
 * Turns the date values of calendar files into instants and back. A value enters through
 * fromProperty or fromValue, which check it, settle whether it is a date, UTC, zoned or floating,
 * and find its zone. Conversions then work on plain seconds: wallSeconds and wallFromSeconds
 * translate between calendar fields and a count since 1970, and offsetAt supplies the shift
 * between that count and UTC. A null zone means the machine's local time throughout, so dates,
 * floating times and zoned values with an unknown name share one path.
 */
#include "platform/calendar/IcalTime.h"
#include "platform/calendar/IcalZones.h"

#include "platform/Log.h"

#include <QDate>
#include <QTimeZone>
#include <ctime>

namespace
{
constexpr qint64 UnixEpochJulianDay = 2440588;

// The instant of a wall time under a zone's offsets; see the header.
qint64 utcOfWall(icaltimezone *zone, qint64 wall)
{
    // The wall time is probed as if it were UTC. UTC offsets are well under a day, so a day either
    // way lands on both sides of the instant sought, and of a change close to it.
    const int before = IcalTime::offsetAt(zone, wall - 86400);
    const int after = IcalTime::offsetAt(zone, wall + 86400);
    const qint64 first = wall - before;
    const qint64 second = wall - after;
    // A candidate holds if its offset is really in force at the instant it gives. Say +1 becomes
    // +2 at 01:00 UTC: wall 02:30 gives 01:30 UTC and 00:30 UTC, neither holds, and the first
    // reads back as 03:30. When +2 becomes +1 at 01:00 UTC, 02:30 gives 00:30 and 01:30 UTC, both
    // hold, and the earlier wins.
    const bool firstValid = IcalTime::offsetAt(zone, first) == before;
    const bool secondValid = IcalTime::offsetAt(zone, second) == after;
    if (firstValid && secondValid)
        return std::min(first, second);
    if (firstValid)
        return first;
    if (secondValid)
        return second;
    return first; // inside a gap: the offset before the change
}

icaltimezone *resolveZone(const char *tzid, const IcalZones &zones)
{
    if (!tzid || !*tzid)
        return nullptr;
    // The file's own definition goes before a built-in zone of the same name, as its rules may
    // differ.
    if (icaltimezone *zone = zones.find(tzid))
        return zone;
    return IcalTime::builtinZone(tzid);
}
} // namespace

icaltimezone *IcalTime::builtinZone(const char *tzid)
{
    if (!tzid || !*tzid)
        return nullptr;
    // Must come before the look-ups below, which read the table this makes.
    IcalZones::prepareBuiltins();
    if (icaltimezone *zone = icaltimezone_get_builtin_timezone_from_tzid(tzid))
        return zone;
    if (icaltimezone *zone = icaltimezone_get_builtin_timezone(tzid))
        return zone;
    const QByteArray iana = QTimeZone::windowsIdToDefaultIanaId(QByteArray(tzid).trimmed());
    return iana.isEmpty() ? nullptr : icaltimezone_get_builtin_timezone(iana.constData());
}

icaltimetype IcalTime::untilOfDates(const icaltimetype &until)
{
    // The last second of a UTC day (as Google writes it) names that day; no
    // zone has its midnight there.
    const bool dayEnd = until.hour == 23 && until.minute == 59 && until.second == 59;
    // Local midnight of 25 December at UTC+1 is written as 23:00 UTC on the 24th; 13 hours more is
    // noon on the 25th. At UTC-10 it is 10:00 UTC on the 25th, which becomes 23:00 that same day.
    const QDate date = QDateTime::fromSecsSinceEpoch(icaltime_as_timet(until), Qt::UTC)
                           .addSecs(dayEnd ? 0 : 13 * 3600)
                           .date();
    icaltimetype out = icaltime_null_time();
    out.year = date.year();
    out.month = date.month();
    out.day = date.day();
    out.is_date = 1;
    return out;
}

qint64 IcalTime::wallSeconds(const icaltimetype &t)
{
    // The fields are counted as if in UTC, with no zone applied, so 1970-01-01 00:00 gives 0
    // whatever the value's type.
    const qint64 days = QDate(t.year, t.month, t.day).toJulianDay() - UnixEpochJulianDay;
    const qint64 seconds = t.is_date ? 0 : qint64(t.hour) * 3600 + t.minute * 60 + t.second;
    return days * 86400 + seconds;
}

icaltimetype IcalTime::wallFromSeconds(qint64 seconds, bool isDate)
{
    qint64 days = seconds / 86400;
    qint64 rest = seconds % 86400;
    // C++ division rounds towards zero, so times before 1970 leave a negative rest. For -1, day 0
    // and rest -1 become day -1 and rest 86399: 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        days -= 1;
    }
    const QDate date = QDate::fromJulianDay(days + UnixEpochJulianDay);
    icaltimetype t = icaltime_null_time();
    t.year = date.year();
    t.month = date.month();
    t.day = date.day();
    if (isDate) {
        t.is_date = 1;
    } else {
        t.hour = int(rest / 3600);
        t.minute = int(rest / 60 % 60);
        t.second = int(rest % 60);
    }
    return t;
}

int IcalTime::offsetAt(icaltimezone *zone, qint64 utcSeconds)
{
    if (zone) {
        if (zone == icaltimezone_get_utc_timezone())
            return 0;
        // Past the years an expansion covers, libical would expand the zone
        // again at every call: the same instant of the Gregorian calendar's
        // 400-year cycle within them has the same offset.
        constexpr qint64 Cycle = qint64(146097) * 86400;
        static const qint64 coveredEnd =
            QDate(IcalZones::LastExpandedYear + 1, 1, 1).startOfDay(Qt::UTC).toSecsSinceEpoch();
        // Takes off just enough whole cycles to land before coveredEnd: the first second of 2578
        // is read as that of 2178. A cycle is also a whole number of weeks, so weekday rules fall
        // on the same dates.
        if (utcSeconds >= coveredEnd)
            utcSeconds -= ((utcSeconds - coveredEnd) / Cycle + 1) * Cycle;
        icaltimetype utc = icaltime_from_timet_with_zone(time_t(utcSeconds), 0, nullptr);
        int daylight = 0;
        return icaltimezone_get_utc_offset_of_utc_time(zone, &utc, &daylight);
    }
    const time_t t = time_t(utcSeconds);
    struct tm local;
    localtime_r(&t, &local);
    return int(local.tm_gmtoff);
}

bool IcalTime::isValidValue(const icaltimetype &value)
{
    if (!QDate::isValid(value.year, value.month, value.day))
        return false;
    if (value.is_date)
        return true;
    return value.hour >= 0 && value.hour < 24 && value.minute >= 0 && value.minute < 60 &&
           value.second >= 0 && value.second <= 60;
}

std::optional<IcalTime> IcalTime::fromValue(icaltimetype value, const char *tzid, const IcalZones &zones,
                                            QString *error)
{
    // Failures write through error unconditionally, so callers must pass a real pointer.
    if (icaltime_is_null_time(value) || !isValidValue(value)) {
        *error = QStringLiteral("impossible date %1").arg(QString::fromUtf8(icaltime_as_ical_string(value)));
        return std::nullopt;
    }
    IcalTime out;
    out.wall = value;
    // The UTC test below asks value, not this copy, whose zone is cleared here.
    out.wall.zone = nullptr;
    out.wall.is_daylight = 0;
    if (value.second == 60)
        out.wall.second = 59; // a leap second names the last second of its minute
    if (value.is_date) {
        out.valueType = EventRecurrenceId::ValueType::Date;
    } else if (icaltime_is_utc(value)) {
        out.valueType = EventRecurrenceId::ValueType::Utc;
        out.zone = icaltimezone_get_utc_timezone();
    } else if (tzid && *tzid) {
        // Tested ahead of resolveZone, whose null result would let these times pass as local time
        // instead of being refused.
        if (zones.isUnusable(tzid)) {
            *error =
                QStringLiteral("the time zone %1 is defined without onsets").arg(QString::fromUtf8(tzid));
            return std::nullopt;
        }
        out.valueType = EventRecurrenceId::ValueType::Zoned;
        out.tzid = QString::fromUtf8(tzid);
        out.zone = resolveZone(tzid, zones);
        // The value stays Zoned and keeps its tzid even without a zone; offsetAt then falls back
        // to local time.
        if (!out.zone)
            Log::line("calendar: unknown time zone %@, taken as local time", out.tzid);
    } else {
        out.valueType = EventRecurrenceId::ValueType::Floating;
    }
    return out;
}

std::optional<IcalTime> IcalTime::fromProperty(icalproperty *property, const IcalZones &zones, QString *error)
{
    if (!property) {
        *error = QStringLiteral("missing date");
        return std::nullopt;
    }
    icalvalue *value = icalproperty_get_value(property);
    if (!value) {
        *error = QStringLiteral("missing date");
        return std::nullopt;
    }
    icaltimetype time = icaltime_null_time();
    switch (icalvalue_isa(value)) {
    case ICAL_DATE_VALUE:
        time = icalvalue_get_date(value);
        // fromValue tells dates from date-times by this flag alone.
        time.is_date = 1;
        break;
    case ICAL_DATETIME_VALUE:
        time = icalvalue_get_datetime(value);
        break;
    case ICAL_DATETIMEPERIOD_VALUE:
        time = icalvalue_get_datetimeperiod(value).time;
        break;
    default:
        *error = QStringLiteral("not a date");
        return std::nullopt;
    }
    icalparameter *tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
    return fromValue(time, tzid ? icalparameter_get_tzid(tzid) : nullptr, zones, error);
}

QDateTime IcalTime::instantOfWall(const icaltimetype &wallTime) const
{
    return QDateTime::fromSecsSinceEpoch(utcSecondsOfWall(wallTime));
}

qint64 IcalTime::utcSecondsOfWall(const icaltimetype &wallTime) const
{
    icaltimetype t = wallTime;
    // Drops any time of day passed in, so a date value stands for local midnight.
    if (isDate())
        t.is_date = 1;
    return utcSecondsOfWallSeconds(wallSeconds(t));
}

qint64 IcalTime::utcSecondsOfWallSeconds(qint64 wall) const
{
    switch (valueType) {
    case EventRecurrenceId::ValueType::Utc:
        return wall;
    case EventRecurrenceId::ValueType::Zoned:
        return utcOfWall(zone, wall);
    case EventRecurrenceId::ValueType::Date:
    case EventRecurrenceId::ValueType::Floating:
        break;
    }
    return utcOfWall(nullptr, wall);
}

qint64 IcalTime::wallSecondsOfUtc(qint64 utcSeconds) const
{
    switch (valueType) {
    case EventRecurrenceId::ValueType::Utc:
        return utcSeconds;
    case EventRecurrenceId::ValueType::Zoned:
        // Not a strict inverse of utcSecondsOfWallSeconds: a wall time inside a gap comes back
        // moved past it, 02:30 as 03:30.
        return utcSeconds + offsetAt(zone, utcSeconds);
    case EventRecurrenceId::ValueType::Date:
    case EventRecurrenceId::ValueType::Floating:
        break;
    }
    return utcSeconds + offsetAt(nullptr, utcSeconds);
}

icaltimetype IcalTime::wallOfInstant(const QDateTime &instant) const
{
    return wallFromSeconds(wallSecondsOfUtc(instant.toSecsSinceEpoch()), isDate());
}

EventRecurrenceId IcalTime::recurrenceId() const
{
    EventRecurrenceId id;
    id.originalStart = toInstant();
    id.valueType = valueType;
    id.timeZoneId = tzid;
    return id;
}

IcalTime IcalTime::withWall(const icaltimetype &wallTime) const
{
    IcalTime out = *this;
    out.wall = wallTime;
    out.wall.zone = nullptr;
    // The flag follows this value's type, not the argument's, so wall and valueType cannot
    // disagree.
    out.wall.is_date = isDate() ? 1 : 0;
    return out;
}

IcalTime IcalTime::namingInstanceOf(const IcalTime &seriesStart) const
{
    if (!seriesStart.isDate() || isDate())
        return *this;
    icaltimetype date = icaltime_null_time();
    date.year = wall.year;
    date.month = wall.month;
    date.day = wall.day;
    // Built from the series start, so the result has its type and compares equal to an
    // occurrence's date. Converting the instant instead would turn midnight UTC on the 25th into
    // the 24th on a machine west of UTC.
    return seriesStart.withWall(date);
}
