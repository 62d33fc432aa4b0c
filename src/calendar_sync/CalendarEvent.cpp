#include "calendar_sync/CalendarEvent.h"

#include "calendar_sync/OfflineCalendarBridge.h"
#include "platform/UserDefaults.h"

namespace
{
CalendarBridge *&current()
{
    static CalendarBridge *bridge = nullptr;
    return bridge;
}

OfflineCalendarBridge &offline()
{
    static OfflineCalendarBridge bridge;
    return bridge;
}
} // namespace

CalendarBridge *CalendarEvent::bridge()
{
    return current() ? current() : &offline();
}

void CalendarEvent::setBridge(CalendarBridge *bridge)
{
    current() = bridge;
}

bool CalendarEvent::hasAccesToCalendar()
{
    if (UserDefaults::standard().stringForKey(QStringLiteral("isAccessToCalendar")) == QLatin1String("NO"))
        return false;
    return hasAccesToAppleCalendar();
}

bool CalendarEvent::hasAccesToAppleCalendar()
{
    return bridge()->hasAccesToAppleCalendar();
}

bool CalendarEvent::isAccessChangeRepeatTaskWithMessage(bool)
{
    return bridge()->repeatTaskRefusalMessage().isEmpty();
}

QString CalendarEvent::repeatTaskRefusalMessage()
{
    return bridge()->repeatTaskRefusalMessage();
}

void CalendarEvent::initEventCalendarFromTask(EntityTask *task, int span, const QDateTime &formerDate,
                                              bool wasRepeatRule)
{
    bridge()->initEventCalendarFromTask(task, span, formerDate, wasRepeatRule);
}

void CalendarEvent::removeEventCalendarFromTask(EntityTask *task, int span, bool isDeleteTasks)
{
    bridge()->removeEventCalendarFromTask(task, span, isDeleteTasks);
}
