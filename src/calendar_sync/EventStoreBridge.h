#pragma once

#include "calendar_sync/OfflineCalendarBridge.h"

// The bridge over the system calendar (CalendarEvent's shared event store):
// access as the system grants it, the refusal recorded on activation, and
// tasks written to and removed from their events.
class EventStoreBridge : public OfflineCalendarBridge
{
public:
    bool hasAccesToAppleCalendar() override;
    QString repeatTaskRefusalMessage() override;
    std::vector<SystemCalendar> calendars() override;
    std::vector<CalendarSource> sources() override;
    QString defaultCalendarIdentifier() override;
    void initEventCalendarFromTask(EntityTask *task, RepeatSpan span, const QDateTime &formerDate,
                                   bool wasRepeatRule) override;
    void removeEventCalendarFromTask(EntityTask *task, RepeatSpan span, bool isDeleteTasks) override;
};
