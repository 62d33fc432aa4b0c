#include "store/DayBounds.h"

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

qint64 DayBounds::endOfDayMSecs(qint64 msecs)
{
    return endOfDay(QDateTime::fromMSecsSinceEpoch(msecs)).toMSecsSinceEpoch();
}

qint64 DayBounds::startOfDayMSecs(qint64 msecs)
{
    return startOfDay(QDateTime::fromMSecsSinceEpoch(msecs)).toMSecsSinceEpoch();
}
