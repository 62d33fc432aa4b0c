#pragma once

#include <QDate>
#include <QLocale>

// Week-of-year numbers by the user's calendar: its first weekday and the
// fewest days of a new year that make a week the year's first (4 under the
// ISO rule, 1 where the week holding 1 January is week 1, as in the US).
// QDate::weekNumber knows the ISO rule only.
class WeekOfYear
{
public:
    // The number of the week holding the date.
    static int number(const QDate &date, Qt::DayOfWeek firstWeekday, int minimumDays);
    // The fewest days of the first week in the C library's data for the
    // locale; by its territory where the system has no data for it.
    static int minimumDaysInFirstWeek(const QLocale &locale);
    // The common rule of the territory: 4 in most of Europe, else 1.
    static int minimumDaysInFirstWeek(QLocale::Territory territory);
    // The date's week number for the current locale.
    static int current(const QDate &date);
};
