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

    // End of day for many instants (a list's sort). Each UTC day is looked
    // up once: where the zone's offset is the same all through it, its
    // instants fall on at most two local dates split at local midnight, so
    // two end-of-day values answer every instant of it. UTC days that hold
    // an offset change are answered instant by instant.
    class EndOfDayCache
    {
    public:
        qint64 endOfDayMSecs(qint64 msecs);

    private:
        struct Day
        {
            qint64 utcDay = std::numeric_limits<qint64>::min();
            qint64 split = 0; // first instant (ms) of the later local date
            qint64 endBefore = 0;
            qint64 endAfter = 0;
            bool uniform = false; // false: the offset changes in this UTC day
        };
        static constexpr size_t Size = 4096;
        std::vector<Day> m_days = std::vector<Day>(Size);
    };
};