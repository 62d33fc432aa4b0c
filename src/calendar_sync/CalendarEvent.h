#pragma once

#include <QDateTime>
#include <QString>

class CalendarBridge;
class EntityTask;

// The bridge between tasks and the system calendar, as the task services
// use it. Until the real calendar sync is in place it answers as a system
// without calendar access.
class CalendarEvent
{
public:
    // NO when calendar use is switched off in the program ("isAccessToCalendar"
    // holds "NO"); otherwise whether the system grants access.
    static bool hasAccesToCalendar();
    static bool hasAccesToAppleCalendar();
    // YES unless a refusal for changing repeating tasks is stored. Shows nothing.
    static bool isAccessChangeRepeatTaskWithMessage(bool showMessage);
    // The stored refusal, empty when repeating tasks may be changed.
    static QString repeatTaskRefusalMessage();
    static void initEventCalendarFromTask(EntityTask *task, int span, const QDateTime &formerDate,
                                          bool wasRepeatRule);
    static void removeEventCalendarFromTask(EntityTask *task, int span, bool isDeleteTasks);

    // The bridge in use; nullptr restores the offline one. Not owned.
    static void setBridge(CalendarBridge *bridge);
    static CalendarBridge *bridge();
};
