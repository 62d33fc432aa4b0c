#include "calendar_sync/EventTaskDates.h"

#include "platform/calendar/Event.h"
#include "store/EntityTask.h"
#include "store/TaskValues.h"

EventTaskDates EventTaskDates::of(const Event &e)
{
    EventTaskDates d;
    d.type = TaskType::ToDo;
    QDateTime end = e.end;
    if (e.allDay) {
        if (end.time().second() == 0)
            end = end.addSecs(-1);
    } else if (e.start == e.end) {
        d.type = TaskType::EmailCall;
    } else {
        d.type = TaskType::Appointment;
    }
    // A timed event that ends at the midnight after it starts (23:59 to
    // 00:00, one of a series every minute) lies on its start day.
    const QDate lastDay =
        !e.allDay && end > e.start && end.time() == QTime(0, 0) ? end.addSecs(-1).date() : end.date();
    if (e.start.date() != lastDay) {
        // An event over several days becomes a ToDo over those days.
        d.start = e.start.date().startOfDay();
        d.due = end;
        d.type = TaskType::ToDo;
    } else if (d.type == TaskType::EmailCall) {
        d.due = e.start;
    } else {
        d.start = e.start;
        d.due = end;
    }
    return d;
}

QDateTime EventTaskDates::dateOfTask(const EntityTask *t)
{
    return t->startDate().isValid() ? t->startDate() : t->dueDate();
}

bool EventTaskDates::hasRepeat(const EntityTask *t)
{
    return !t->text(EntityTask::Attr::repeat).isEmpty();
}
