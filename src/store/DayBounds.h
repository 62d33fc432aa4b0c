#pragma once

#include <QDateTime>

// Calendar days of the local time zone for the store's queries: a day starts
// at the first instant of its date and ends at its 23:59:59. Never a fixed
// 86,400 seconds (daylight-saving days have 23 or 25 hours).
class DayBounds
{
public:
    static QDateTime startOfDay(const QDateTime &moment);
    static QDateTime endOfDay(const QDateTime &moment);
    static qint64 endOfDayMSecs(qint64 msecs);
    static qint64 startOfDayMSecs(qint64 msecs);
};
