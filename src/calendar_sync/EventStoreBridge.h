#pragma once

#include "calendar_sync/OfflineCalendarBridge.h"

// The bridge over the system calendar (CalendarEvent's shared event store):
// access as the system grants it and the refusal recorded on activation.
// Writing and removing events still keep to the store's side of each
// operation, as the offline bridge does.
class EventStoreBridge : public OfflineCalendarBridge
{
public:
    bool hasAccesToAppleCalendar() override;
    QString repeatTaskRefusalMessage() override;
    std::vector<SystemCalendar> calendars() override;
    std::vector<CalendarSource> sources() override;
    QString defaultCalendarIdentifier() override;
};
