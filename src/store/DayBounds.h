#pragma once

#include <QDateTime>
#include <limits>
#include <vector>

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

    // End of day for many instants (a list's sort): instants of one aligned
    // 15-minute span of UTC share their local date in every zone, so each
    // span is computed once.
    class EndOfDayCache
    {
    public:
        qint64 endOfDayMSecs(qint64 msecs);

    private:
        static constexpr size_t Size = 4096;
        std::vector<qint64> m_bucket = std::vector<qint64>(Size, std::numeric_limits<qint64>::min());
        std::vector<qint64> m_end = std::vector<qint64>(Size, 0);
    };
};
