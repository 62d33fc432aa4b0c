#include "calendar_sync/EventStoreBridge.h"

#include "calendar_sync/CalendarEvent.h"

bool EventStoreBridge::hasAccesToAppleCalendar()
{
    return CalendarEvent::systemCalendarAccess();
}

QString EventStoreBridge::repeatTaskRefusalMessage()
{
    return CalendarEvent::recordedRefusal();
}
