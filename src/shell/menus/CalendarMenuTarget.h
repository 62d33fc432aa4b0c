#pragma once

#include <QDateTime>

// What the View > Calendar menu asks of the calendar screen, which
// implements it next to its list screen base.
class CalendarMenuTarget
{
public:
    virtual ~CalendarMenuTarget() = default;
    virtual void calendarToday() = 0;
    virtual void calendarDay() = 0;
    virtual void calendarWeek() = 0;
    virtual void calendarMonth() = 0;
    virtual void calendarNext() = 0;
    virtual void calendarPrevious() = 0;
    virtual void calendarGoToDate(const QDateTime &date) = 0;
};
