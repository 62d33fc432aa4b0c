#include "store/DayBounds.h"

#include <ctime>

QDateTime DayBounds::startOfDay(const QDateTime &moment)
{
    if (!moment.isValid())
        return {};
    // startOfDay() finds the first valid instant where midnight is skipped.
    return moment.toLocalTime().date().startOfDay();
}

QDateTime DayBounds::endOfDay(const QDateTime &moment)
{
    if (!moment.isValid())
        return {};
    const QDate day = moment.toLocalTime().date();
    QDateTime end(day, QTime(23, 59, 59));
    if (!end.isValid()) // 23:59:59 itself skipped: the last instant of the day
        end = day.endOfDay().addMSecs(-999);
    return end;
}

namespace
{
// The local zone's offset from UTC at an instant, in seconds (the C
// library's zone rules, the same TZ that QDateTime's local time follows).
long offsetAt(qint64 seconds)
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
} // namespace

qint64 DayBounds::endOfDayMSecs(qint64 msecs)
{
    // Lists compute this for every task: stay on the fast C path. The local
    // wall clock's date gives the calendar day; 23:59:59 of that date is
    // mapped back with the offset in force then (DST changes at night).
    const qint64 seconds = floorDiv(msecs, 1000);
    const qint64 localSeconds = seconds + offsetAt(seconds);
    const qint64 endLocal = floorDiv(localSeconds, 86400) * 86400 + 86399;
    qint64 guess = endLocal - offsetAt(seconds);
    guess = endLocal - offsetAt(guess);
    if (guess + offsetAt(guess) != endLocal) // 23:59:59 skipped in this zone
        return endOfDay(QDateTime::fromMSecsSinceEpoch(msecs)).toMSecsSinceEpoch();
    return guess * 1000;
}

qint64 DayBounds::startOfDayMSecs(qint64 msecs)
{
    const qint64 seconds = floorDiv(msecs, 1000);
    const qint64 startLocal = floorDiv(seconds + offsetAt(seconds), 86400) * 86400;
    qint64 guess = startLocal - offsetAt(seconds);
    guess = startLocal - offsetAt(guess);
    if (guess + offsetAt(guess) != startLocal) // midnight skipped in this zone
        return startOfDay(QDateTime::fromMSecsSinceEpoch(msecs)).toMSecsSinceEpoch();
    return guess * 1000;
}

qint64 DayBounds::EndOfDayCache::endOfDayMSecs(qint64 msecs)
{
    constexpr qint64 DayMSecs = 86400 * 1000;
    const qint64 utcDay = floorDiv(msecs, DayMSecs);
    Day &day = m_days[size_t(utcDay) & (Size - 1)];
    if (day.utcDay != utcDay) {
        day.utcDay = utcDay;
        const qint64 first = utcDay * 86400;
        const long offset = offsetAt(first);
        // The split is where the local date turns; with one offset all day
        // every instant's date, and so its end of day, follows from it.
        const qint64 split = floorDiv(first + offset, 86400) * 86400 + 86400 - offset;
        day.uniform = offsetAt(first + 86399) == offset && offsetAt(split - 1) == offset
                      && offsetAt(split) == offset;
        if (day.uniform) {
            day.split = split * 1000;
            day.endBefore = DayBounds::endOfDayMSecs(first * 1000);
            day.endAfter = split < first + 86400 ? DayBounds::endOfDayMSecs(split * 1000) : day.endBefore;
        }
    }
    if (!day.uniform)
        return DayBounds::endOfDayMSecs(msecs);
    return msecs < day.split ? day.endBefore : day.endAfter;
}
