#pragma once

#include <QDateTime>
#include <limits>
#include <vector>

// Calendar days of the local time zone, in one place for every query that
// takes a day. A day runs from the first instant of its date up to, not
// including, the first instant of the next date: an instant t lies within
// day D when start(D) <= t < start(D + 1). Never a fixed 86,400 seconds
// (daylight-saving days have 23 or 25 hours), and never "23:59:59 of the
// date", which is ambiguous where the clocks go back at midnight (the second
// 23:00 hour would belong to no day) and missing where they skip it.
//
// The end of a day, where one is shown or stored, is the last whole second
// before the next day's start.
class DayBounds
{
public:
    // One calendar day as instants (UTC milliseconds).
    struct Day {
        qint64 start = 0; // first instant of the date
        qint64 next = 0;  // first instant of the next date
        bool holds(qint64 msecs) const { return start <= msecs && msecs < next; }
        qint64 lastSecond() const { return next - 1000; }
    };
    static Day day(const QDate &date);
    static Day dayOf(const QDateTime &moment);
    static Day dayOfMSecs(qint64 msecs);

    static QDateTime startOfDay(const QDateTime &moment);
    static QDateTime startOfDay(const QDate &date);
    // The last second of the day: the next day's start less one second.
    static QDateTime endOfDay(const QDateTime &moment);
    static QDateTime endOfDay(const QDate &date);
    static qint64 startOfDayMSecs(qint64 msecs);
    static qint64 nextDayStartMSecs(qint64 msecs);
    static qint64 endOfDayMSecs(qint64 msecs);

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
        struct Slot {
            qint64 utcDay = std::numeric_limits<qint64>::min();
            qint64 split = 0; // first instant (ms) of the later local date
            qint64 endBefore = 0;
            qint64 endAfter = 0;
            bool uniform = false; // false: the offset changes in this UTC day
        };
        static constexpr size_t Size = 4096;
        std::vector<Slot> m_days = std::vector<Slot>(Size);
    };

    // Day starts of many instants: a table of the day starts over a range,
    // searched by bisection; outside it each one is computed.
    class DayStarts
    {
    public:
        // False where the span is too long for a table: of() then reads
        // the zone's rules for each instant.
        bool cover(qint64 lo, qint64 hi);
        qint64 of(qint64 msecs) const;

    private:
        std::vector<qint64> m_days;
    };
};
