#pragma once

#include <QDateTime>
#include <QString>

// Date helpers on the user's calendar: the local time zone and the locale's
// first weekday, read at every call. A "none" date is an invalid QDateTime.
// Days are calendar days: the next day is the date plus one, never +86400 s.
class QMDate
{
public:
    // The current moment (the one clock).
    static QDateTime date();

    // Whole days from start to end, rounded half away from zero; at least 1
    // when end is later than start, negative when it lies before.
    static int durationEvent(const QDateTime &start, const QDateTime &end);
    // The same from the two instants in milliseconds since the epoch.
    static int durationEventMSecs(qint64 startMSecs, qint64 endMSecs);

    // The first day of the date's week at the date's time of day plus one
    // second; the result never leaves that first calendar day.
    static QDateTime startOfWeek(const QDateTime &date);
    // The sixth day after the week's first day, at 23:59:59.
    static QDateTime endOfWeek(const QDateTime &date);

    // The day's first instant, and its last second (the next day's start
    // less one second: 23:59:59, also where the clocks go back at midnight).
    static QDateTime getStartOfDay(const QDateTime &date);
    static QDateTime getEndOfDay(const QDateTime &date);
    // Day 1 of the date's month, time of day kept; none for none.
    static QDateTime firstDayOfMonth(const QDateTime &date);

    // Fields out of range carry over: minute 60 is the next hour.
    static QDateTime setTimeWithCurrentDate(const QDateTime &date, int hour, int minute, int second);
    static QDateTime setHour(unsigned hour, unsigned minute, const QDateTime &date);
    // Day 32 is a day of the next month, day 0 the last of the previous one.
    static QDateTime setDay(unsigned day, unsigned month, unsigned year, const QDateTime &date);

    static QDateTime addDayWithDate(const QDateTime &date);
    static QDateTime dateAddHour(int hours, const QDateTime &date);
    static QDateTime addWeekWithDate(const QDateTime &date);

    static int day(const QDateTime &date);
    static int month(const QDateTime &date);
    static int numberOfDaysInMonthCount(const QDateTime &date);
    // Rows of a week grid that the date's month touches (4 to 6).
    static int weekCountOfMonth(const QDateTime &date);

    static bool isLater(const QDateTime &a, const QDateTime &b);
    static bool isEarlier(const QDateTime &a, const QDateTime &b);
    static bool isLaterOrEqualTo(const QDateTime &a, const QDateTime &b);
    static bool isEarlierOrEqual(const QDateTime &a, const QDateTime &b);

    // The locale's first weekday in the 1 Sunday .. 7 Saturday numbering.
    static int firstWeekday();
    // The date's weekday, 1 Sunday .. 7 Saturday.
    static int weekday(const QDateTime &date);

    // "Due Today", "Start Tomorrow", "Due on May 5 at 3:00 PM , 2024"...
    static QString getLabelText(const QDateTime &date, bool considerTime, bool inOrderToStartDate,
                                bool isEmailCall);

    // The locale's medium date ("May 5, 2024") and month-day ("May 5") texts.
    static QString mediumDateText(const QDateTime &date);
    static QString monthDayText(const QDateTime &date);
    static QString shortTimeText(const QDateTime &date);
};
