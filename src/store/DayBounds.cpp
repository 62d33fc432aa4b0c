#include "store/DayBounds.h"

#include <algorithm>
#include <ctime>

namespace
{
constexpr qint64 DaySeconds = 86400;

// The local zone's offset from UTC at an instant, in seconds (the C
// library's zone rules, the same TZ that QDateTime's local time follows).
// Lists compute day bounds for every task: this stays on the fast C path.
qint64 offsetAt(qint64 seconds)
{
    const time_t t = time_t(seconds);
    struct tm local;
    localtime_r(&t, &local);
    return local.tm_gmtoff;
}

qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Local wall-clock seconds (as if UTC) of the midnight that begins the local
// date of an instant.
qint64 localMidnightOf(qint64 seconds)
{
    return floorDiv(seconds + offsetAt(seconds), DaySeconds) * DaySeconds;
}

QDate dateOfLocalMidnight(qint64 midnight)
{
    return QDate(1970, 1, 1).addDays(midnight / DaySeconds);
}

// The first instant (ms) of the local date that begins at wall-clock
// `midnight`. The offsets a day before and a day after bracket it (zones
// change at most once in two days): the earlier of the instants that read
// as that midnight wins, so a midnight that happens twice starts the day at
// its first occurrence.
qint64 firstInstantOf(qint64 midnight)
{
    const qint64 before = midnight - offsetAt(midnight - DaySeconds);
    const qint64 after = midnight - offsetAt(midnight + DaySeconds);
    qint64 best = std::numeric_limits<qint64>::max();
    for (qint64 candidate : {before, after})
        if (candidate + offsetAt(candidate) == midnight)
            best = std::min(best, candidate);
    if (best != std::numeric_limits<qint64>::max())
        return best * 1000;
    // Midnight is skipped: the day begins where the clocks jump.
    return dateOfLocalMidnight(midnight).startOfDay().toMSecsSinceEpoch();
}
} // namespace

DayBounds::Day DayBounds::day(const QDate &date)
{
    const qint64 midnight = QDate(1970, 1, 1).daysTo(date) * DaySeconds;
    return {firstInstantOf(midnight), firstInstantOf(midnight + DaySeconds)};
}

DayBounds::Day DayBounds::dayOfMSecs(qint64 msecs)
{
    const qint64 midnight = localMidnightOf(floorDiv(msecs, 1000));
    return {firstInstantOf(midnight), firstInstantOf(midnight + DaySeconds)};
}

DayBounds::Day DayBounds::dayOf(const QDateTime &moment)
{
    return dayOfMSecs(moment.toMSecsSinceEpoch());
}

QDateTime DayBounds::startOfDay(const QDateTime &moment)
{
    if (!moment.isValid())
        return {};
    return QDateTime::fromMSecsSinceEpoch(startOfDayMSecs(moment.toMSecsSinceEpoch()));
}

QDateTime DayBounds::startOfDay(const QDate &date)
{
    if (!date.isValid())
        return {};
    return QDateTime::fromMSecsSinceEpoch(day(date).start);
}

QDateTime DayBounds::endOfDay(const QDateTime &moment)
{
    if (!moment.isValid())
        return {};
    return QDateTime::fromMSecsSinceEpoch(endOfDayMSecs(moment.toMSecsSinceEpoch()));
}

QDateTime DayBounds::endOfDay(const QDate &date)
{
    if (!date.isValid())
        return {};
    return QDateTime::fromMSecsSinceEpoch(day(date).lastSecond());
}

qint64 DayBounds::startOfDayMSecs(qint64 msecs)
{
    return firstInstantOf(localMidnightOf(floorDiv(msecs, 1000)));
}

qint64 DayBounds::nextDayStartMSecs(qint64 msecs)
{
    return firstInstantOf(localMidnightOf(floorDiv(msecs, 1000)) + DaySeconds);
}

qint64 DayBounds::endOfDayMSecs(qint64 msecs)
{
    return nextDayStartMSecs(msecs) - 1000;
}

qint64 DayBounds::EndOfDayCache::endOfDayMSecs(qint64 msecs)
{
    constexpr qint64 DayMSecs = DaySeconds * 1000;
    const qint64 utcDay = floorDiv(msecs, DayMSecs);
    Slot &day = m_days[size_t(utcDay) & (Size - 1)];
    if (day.utcDay != utcDay) {
        day.utcDay = utcDay;
        const qint64 first = utcDay * DaySeconds;
        const qint64 offset = offsetAt(first);
        // The split is where the local date turns; with one offset all day
        // every instant's date, and so its end of day, follows from it.
        const qint64 split = floorDiv(first + offset, DaySeconds) * DaySeconds + DaySeconds - offset;
        day.uniform = offsetAt(first + DaySeconds - 1) == offset && offsetAt(split - 1) == offset &&
                      offsetAt(split) == offset;
        if (day.uniform) {
            day.split = split * 1000;
            day.endBefore = DayBounds::endOfDayMSecs(first * 1000);
            day.endAfter =
                split < first + DaySeconds ? DayBounds::endOfDayMSecs(split * 1000) : day.endBefore;
        }
    }
    if (!day.uniform)
        return DayBounds::endOfDayMSecs(msecs);
    return msecs < day.split ? day.endBefore : day.endAfter;
}

bool DayBounds::DayStarts::cover(qint64 lo, qint64 hi)
{
    constexpr qint64 maxSpan = 50LL * 366 * DaySeconds * 1000; // a table of at most ~18,000 days
    if (hi < lo || hi - lo > maxSpan)
        return false;
    m_days.clear();
    qint64 day = startOfDayMSecs(lo);
    m_days.push_back(day);
    while (day <= hi) {
        day = nextDayStartMSecs(day);
        m_days.push_back(day);
    }
    return true;
}

qint64 DayBounds::DayStarts::of(qint64 msecs) const
{
    if (m_days.size() < 2 || msecs < m_days.front() || msecs >= m_days.back())
        return startOfDayMSecs(msecs);
    return *(std::upper_bound(m_days.begin(), m_days.end(), msecs) - 1);
}
