#pragma once

#include "calendar/CalendarItemTask.h"

#include <QDateTime>
#include <QString>

class CalendarDayEdges;

// One task in a lane layout (a week's all-day strip or a month row): what the
// layout reads of the task and where it sits among the layout's columns.
class CalendarForDaysItem
{
public:
    const CalendarItemTask &obj() const { return m_obj; }
    CalendarItemTask &obj() { return m_obj; }
    // Takes the task and fills title, kind, lengths; the item is unplaced.
    // A layout of many items passes its day edges, made once for all.
    void setObj(CalendarItemTask task, CalendarDayEdges *edges = nullptr);

    QString title;
    // An Email/Call: a point in time at its due date.
    bool startDueDate = false;
    // Lane, 1 for the top one; -1 while unplaced.
    int row = -1;
    // First day column inside the range, and how many columns it covers.
    int column = 0;
    int duration = 0;
    // Calendar days the task itself touches.
    int durationEvent = 0;
    // Due minus start in whole seconds: longer tasks take the upper lanes.
    qint64 workSeconds = 0;
    // Where the item begins inside the range.
    QDateTime startDate;

private:
    CalendarItemTask m_obj;
};
