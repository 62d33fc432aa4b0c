#include "calendar/CalendarForDaysItem.h"

#include "calendar/CalendarDayEdges.h"
#include "model/QMDate.h"

#include <algorithm>

void CalendarForDaysItem::setObj(CalendarItemTask taken, CalendarDayEdges *edges)
{
    m_obj = std::move(taken);
    const CalendarItemTask &task = m_obj;
    title = task.title();
    row = -1;
    if (task.isEmailCall()) {
        workSeconds = 900;
        startDueDate = true;
        duration = 1;
        durationEvent = 1;
        return;
    }
    startDueDate = false;
    const QDateTime start = task.startDate();
    const QDateTime due = task.dueDate();
    if (task.startMSecs() && task.dueMSecs()) {
        // Integer division truncates toward zero, as the lengths are read.
        workSeconds = (*task.dueMSecs() - *task.startMSecs()) / 1000;
        // A task due before it starts touches its first day.
        durationEvent = std::max(
            1, edges ? edges->dayCount(start, due)
                     : QMDate::durationEvent(QMDate::getStartOfDay(start), QMDate::getEndOfDay(due)));
    } else {
        workSeconds = 1;
        durationEvent = 1;
    }
}
