#pragma once

#include "platform/objectstore/StoreError.h"
#include "store/CalendarEventInfo.h"

#include <QStringList>
#include <functional>
#include <optional>

class Record;

// The few calls the store makes into higher layers. The store never includes
// their headers: the shell, the search index and the calendar bridge set
// these at start-up (tests set fakes). Each has a harmless default.
class StoreHooks
{
public:
    // The contact name order (DataConteiner::contactsDisplayOrder): 0 puts
    // the given name first, anything else the family name. Default: 0.
    static inline std::function<int()> contactsDisplayOrder;
    // Updates the dock badge (AppDelegate::badgeUpdata). Default: nothing.
    static inline std::function<void()> badgeUpdate;
    // The search index (SearchIndex::addIndexWithObject / deleteIndexWithObjects).
    static inline std::function<void(Record *)> addSearchIndex;
    static inline std::function<void(Record *)> deleteSearchIndex;
    // A store that cannot be opened: tell the user and end. Default: log the
    // message, show it in an alert and end the process with status 1.
    static inline std::function<void(const StoreError &)> storeOpenFailed;
    // The identifier texts of the chosen system calendars
    // (CalendarEvent::getAllAccessCalendars). Default: none, as without
    // calendar access.
    static inline std::function<QStringList()> chosenCalendarIdentifiers;
    // CalendarEvent::hasAccesToCalendar / hasAccesToAppleCalendar. Default: no access.
    static inline std::function<bool()> hasCalendarAccess;
    static inline std::function<bool()> hasAppleCalendarAccess;
    // Whether the system calendar holds an event with this external
    // identifier. Unset: the store cannot tell, and deletes nothing.
    static inline std::function<bool(const QString &)> eventExists;
    // The program's own calendar (CalendarEvent::getCalendar). Default: none.
    static inline std::function<std::optional<CalendarInfo>()> ownCalendar;

    static int displayOrder() { return contactsDisplayOrder ? contactsDisplayOrder() : 0; }
    // Clears every hook (tests).
    static void reset()
    {
        contactsDisplayOrder = nullptr;
        badgeUpdate = nullptr;
        addSearchIndex = nullptr;
        deleteSearchIndex = nullptr;
        storeOpenFailed = nullptr;
        chosenCalendarIdentifiers = nullptr;
        hasCalendarAccess = nullptr;
        hasAppleCalendarAccess = nullptr;
        eventExists = nullptr;
        ownCalendar = nullptr;
    }
};
