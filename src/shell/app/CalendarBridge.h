#pragma once

#include "platform/UpwardSlot.h"

#include <functional>

// What the life cycle asks of the system-calendar bridge. The bridge's
// subsystem sets these when it starts; until then the app behaves as a
// system without calendar access, and the sync steps do nothing.
struct CalendarBridge {
    // Access to calendar events granted (asks the first time).
    static inline UpwardSlot<bool()> hasAccesToAppleCalendar{"CalendarBridge::hasAccesToAppleCalendar"};
    // Access as the app uses it: off while "isAccessToCalendar" is "NO".
    static inline UpwardSlot<bool()> hasAccesToCalendar{"CalendarBridge::hasAccesToCalendar"};
    static inline UpwardSlot<void()> refreshSourcesIfNecessary{"CalendarBridge::refreshSourcesIfNecessary"};
    static inline UpwardSlot<void()> handleChangedCalendars{"CalendarBridge::handleChangedCalendars"};
    // 2 when the system calendar has an iCloud source, else 0.
    static inline UpwardSlot<int()> getSourceType{"CalendarBridge::getSourceType"};
    static inline UpwardSlot<bool()> isOurCalendar{"CalendarBridge::isOurCalendar"};
    static inline UpwardSlot<void()> tryCreateMessageForBanEditingRepeatTask{
        "CalendarBridge::tryCreateMessageForBanEditingRepeatTask"};
    static inline UpwardSlot<void()> resetMessageForBanChangeRepeat{
        "CalendarBridge::resetMessageForBanChangeRepeat"};
    static inline UpwardSlot<void(bool needCreateNewEvents)> syncAppToCalendar{
        "CalendarBridge::syncAppToCalendar"};
    // Inbound sync of all chosen calendars; does not save.
    static inline UpwardSlot<void()> syncCalendarToApp{"CalendarBridge::syncCalendarToApp"};

    static bool appleAccess() { return hasAccesToAppleCalendar && hasAccesToAppleCalendar(); }
    static bool access() { return hasAccesToCalendar ? hasAccesToCalendar() : false; }
    static int sourceType() { return getSourceType ? getSourceType() : 0; }
    static void reset()
    {
        hasAccesToAppleCalendar = nullptr;
        hasAccesToCalendar = nullptr;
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
