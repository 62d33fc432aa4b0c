#pragma once

#include "platform/UpwardSlot.h"

// What the life cycle asks of the system-calendar sync beyond access (which
// CalendarEvent answers). The app's wiring sets these; until the sync is
// built they do nothing and the app behaves as a system without calendar
// access.
struct CalendarHooks {
    static inline UpwardSlot<void()> refreshSourcesIfNecessary{"CalendarHooks::refreshSourcesIfNecessary"};
    static inline UpwardSlot<void()> handleChangedCalendars{"CalendarHooks::handleChangedCalendars"};
    // 2 when the system calendar has an iCloud source, else 0.
    static inline UpwardSlot<int()> getSourceType{"CalendarHooks::getSourceType"};
    static inline UpwardSlot<bool()> isOurCalendar{"CalendarHooks::isOurCalendar"};
    static inline UpwardSlot<void()> tryCreateMessageForBanEditingRepeatTask{
        "CalendarHooks::tryCreateMessageForBanEditingRepeatTask"};
    static inline UpwardSlot<void()> resetMessageForBanChangeRepeat{
        "CalendarHooks::resetMessageForBanChangeRepeat"};
    static inline UpwardSlot<void(bool needCreateNewEvents)> syncAppToCalendar{
        "CalendarHooks::syncAppToCalendar"};
    // Inbound sync of all chosen calendars; does not save.
    static inline UpwardSlot<void()> syncCalendarToApp{"CalendarHooks::syncCalendarToApp"};

    static int sourceType() { return getSourceType ? getSourceType() : 0; }
    static void reset()
    {
        refreshSourcesIfNecessary = nullptr;
        handleChangedCalendars = nullptr;
        getSourceType = nullptr;
        isOurCalendar = nullptr;
        tryCreateMessageForBanEditingRepeatTask = nullptr;
        resetMessageForBanChangeRepeat = nullptr;
        syncAppToCalendar = nullptr;
        syncCalendarToApp = nullptr;
    }
};
