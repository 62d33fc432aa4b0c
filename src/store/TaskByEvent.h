#pragma once

#include "store/CalendarEventInfo.h"

#include <QSet>
#include <QString>

class EntityTask;

// DBWorker::getTaskByEvent as the calendar sync's run asks it: tasks in
// claimed (already matched in this run) are passed over; tasks linked to the
// event come first, then tasks of the event's own calendar (typeCalendarID
// equal to calendarText), so one invitation in two calendars or two series
// of one title keep their own tasks.
class TaskByEvent
{
public:
    static EntityTask *find(const CalendarEventInfo &event, const QSet<const EntityTask *> *claimed,
                            const QString &calendarText);
};
