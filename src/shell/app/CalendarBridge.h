#pragma once

#include <functional>

// What the life cycle asks of the system-calendar bridge. The bridge's
// subsystem sets these when it starts; until then the app behaves as a
// system without calendar access, and the sync steps do nothing.
struct CalendarBridge {
    // Access to calendar events granted (asks the first time).
    static inline std::function<bool()> hasAccesToAppleCalendar;
    // Access as the app uses it: off while "isAccessToCalendar" is "NO".
    static inline std::function<bool()> hasAccesToCalendar;
    static inline std::function<void()> refreshSourcesIfNecessary;
    static inline std::function<void()> handleChangedCalendars;
    // 2 when the system calendar has an iCloud source, else 0.
    static inline std::function<int()> getSourceType;
    static inline std::function<bool()> isOurCalendar;
    static inline std::function<void()> tryCreateMessageForBanEditingRepeatTask;
    static inline std::function<void()> resetMessageForBanChangeRepeat;
    static inline std::function<void(bool needCreateNewEvents)> syncAppToCalendar;
    // Inbound sync of all chosen calendars; does not save.
    static inline std::function<void()> syncCalendarToApp;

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
