#pragma once

#include "platform/UpwardSlot.h"

#include "platform/objectstore/StoreError.h"
#include "store/CalendarEventInfo.h"

#include <QStringList>
#include <functional>
#include <optional>

class ObjectStore;
class Record;

// The few calls the store makes into higher layers. The store never includes
// their headers: the shell, the search index and the calendar bridge set
// these at start-up (tests set fakes). Each has a harmless default.
class StoreHooks
{
public:
    // The contact name order (DataConteiner::contactsDisplayOrder): 0 puts
    // the given name first, anything else the family name. Default: 0.
    static inline UpwardSlot<int()> contactsDisplayOrder{"StoreHooks::contactsDisplayOrder"};
    // Updates the dock badge (AppDelegate::badgeUpdata). Default: nothing.
    static inline UpwardSlot<void()> badgeUpdate{"StoreHooks::badgeUpdate"};
    // The search index (SearchIndex::addIndexWithObject / deleteIndexWithObjects).
    static inline UpwardSlot<void(Record *)> addSearchIndex{"StoreHooks::addSearchIndex"};
    static inline UpwardSlot<void(Record *)> deleteSearchIndex{"StoreHooks::deleteSearchIndex"};
    // The texts of the rows the record should have, each as often as it is
    // written (SearchIndex::rowTexts). Unset: the store cannot tell.
    static inline UpwardSlot<QStringList(Record *)> searchRowTexts{"StoreHooks::searchRowTexts"};
    // The active store is about to change (StoreStacks::switchTo): work
    // that runs in steps on it ends first (a series' save in steps).
    // Default: nothing.
    static inline UpwardSlot<void()> activeStoreWillChange{"StoreHooks::activeStoreWillChange"};
    // A store was opened and loaded (SearchCache::prepare: the search texts
    // are read beside the store's thread). Default: nothing.
    static inline UpwardSlot<void(ObjectStore *)> storeOpened{"StoreHooks::storeOpened"};
    // A store that cannot be opened (told once per store): the app tells the
    // user and ends. Default: nothing; the store is then simply not there.
    static inline UpwardSlot<void(const StoreError &)> storeOpenFailed{"StoreHooks::storeOpenFailed"};
    // An empty or unreadable store file, and what lay beside it, went aside
    // at open and a new store began (ObjectStore::setAsideAtOpen): tell the
    // user where. Default: only logged.
    static inline UpwardSlot<void(const QString &)> storeSetAside{"StoreHooks::storeSetAside"};
    // The first of a run of failed saves (DBWorker::saveContext): tell the
    // user why (a full disk, a store file that cannot be written). The
    // changes stay pending. Default: the failure is only logged.
    static inline UpwardSlot<void(const StoreError &)> saveFailed{"StoreHooks::saveFailed"};
    // The store file was removed or replaced while open and a new store file
    // could not be written at once (told once per store; each later save
    // tries again): tell the user and offer DBWorker::writeNewStoreFile.
    // Default: only logged; the changes stay pending.
    static inline UpwardSlot<void(const StoreError &)> storeFileGone{"StoreHooks::storeFileGone"};
    // The store file was removed, replaced or written over while open, and
    // everything held was written to a new store file at once (the other
    // file kept beside it): tell the user so. Default: only logged.
    static inline UpwardSlot<void(const QString &)> storeWrittenAnew{"StoreHooks::storeWrittenAnew"};
    // A launch finished what a stop left of the store's files (a new file
    // put in place, the app's own file put back, ...): tell the user so.
    // Default: only logged.
    static inline UpwardSlot<void(const QString &)> storeFinishedAtOpen{"StoreHooks::storeFinishedAtOpen"};
    // The identifier texts of the chosen system calendars
    // (CalendarEvent::getAllAccessCalendars). Default: none, as without
    // calendar access.
    static inline UpwardSlot<QStringList()> chosenCalendarIdentifiers{
        "StoreHooks::chosenCalendarIdentifiers"};
    // CalendarEvent::hasAccesToCalendar / hasAccesToAppleCalendar. Default: no access.
    static inline UpwardSlot<bool()> hasCalendarAccess{"StoreHooks::hasCalendarAccess"};
    static inline UpwardSlot<bool()> hasAppleCalendarAccess{"StoreHooks::hasAppleCalendarAccess"};
    // Whether the system calendar holds an event with this external
    // identifier. Unset: the store cannot tell, and deletes nothing.
    static inline UpwardSlot<bool(const QString &)> eventExists{"StoreHooks::eventExists"};
    // The program's own calendar (CalendarEvent::getCalendar). Default: none.
    static inline UpwardSlot<std::optional<CalendarInfo>()> ownCalendar{"StoreHooks::ownCalendar"};

    static int displayOrder()
    {
        if (s_orderHolds > 0)
            return s_heldOrder;
        return contactsDisplayOrder ? contactsDisplayOrder() : 0;
    }
    // While one lives, displayOrder() gives the order asked once when the
    // first began: asking the locale and the settings is costly, and a long
    // run of saves (a large import) names every contact it makes.
    class OrderHeld
    {
    public:
        OrderHeld()
        {
            if (s_orderHolds++ == 0)
                s_heldOrder = contactsDisplayOrder ? contactsDisplayOrder() : 0;
        }
        ~OrderHeld() { --s_orderHolds; }
        OrderHeld(const OrderHeld &) = delete;
        OrderHeld &operator=(const OrderHeld &) = delete;
    };
    // Clears every hook (tests).
    static void reset()
    {
        contactsDisplayOrder = nullptr;
        badgeUpdate = nullptr;
        addSearchIndex = nullptr;
        deleteSearchIndex = nullptr;
        searchRowTexts = nullptr;
        activeStoreWillChange = nullptr;
        storeOpened = nullptr;
        storeOpenFailed = nullptr;
        storeSetAside = nullptr;
        saveFailed = nullptr;
        storeFileGone = nullptr;
        storeWrittenAnew = nullptr;
        storeFinishedAtOpen = nullptr;
        chosenCalendarIdentifiers = nullptr;
        hasCalendarAccess = nullptr;
        hasAppleCalendarAccess = nullptr;
        eventExists = nullptr;
        ownCalendar = nullptr;
    }

private:
    static inline int s_orderHolds = 0;
    static inline int s_heldOrder = 0;
};
