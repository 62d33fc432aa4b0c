/*
 * Fills the slots through which the store, the life cycle and the settings menu reach
 * CalendarEvent, so those parts need not call it directly. The system calendar is installed first,
 * then the slots are set. The handlers run later, when a slot is called.
 */
#include "shell/app/CalendarWiring.h"

#include "calendar_sync/CalendarEvent.h"
#include "calendar_sync/settings/QMSetiingsWindowController.h"
#include "shell/app/CalendarBridge.h"
#include "shell/menus/MenuQuillmate.h"
#include "store/DBWorker.h"
#include "store/StoreHooks.h"
#include "store/StoreStacks.h"

void CalendarWiring::install()
{
    CalendarEvent::installSystemCalendar();

    StoreHooks::chosenCalendarIdentifiers = [] { return CalendarEvent::chosenIdentifierTexts(); };
    StoreHooks::hasCalendarAccess = [] { return CalendarEvent::hasAccesToCalendar(); };
    StoreHooks::hasAppleCalendarAccess = [] { return CalendarEvent::hasAccesToAppleCalendar(); };
    StoreHooks::eventExists = [](const QString &uid) { return CalendarEvent::eventExists(uid); };
    StoreHooks::ownCalendar = [] { return CalendarEvent::ownCalendarInfo(); };

    // Each activation asks the system afresh.
    CalendarBridge::hasAccesToAppleCalendar = [] {
        // Dropped before the question, so this slot does not reuse an earlier answer; the store's
        // slot above asks without forgetting.
        CalendarEvent::forgetAuthorization();
        return CalendarEvent::hasAccesToAppleCalendar();
    };
    CalendarBridge::hasAccesToCalendar = [] { return CalendarEvent::hasAccesToCalendar(); };
    CalendarBridge::refreshSourcesIfNecessary = [] { CalendarEvent::refreshSourcesIfNecessary(); };
    CalendarBridge::getSourceType = [] { return CalendarEvent::getSourceType(); };
    CalendarBridge::isOurCalendar = [] { return CalendarEvent::isOurCalendar(); };
    CalendarBridge::tryCreateMessageForBanEditingRepeatTask = [] {
        CalendarEvent::tryCreateMessageForBanEditingRepeatTask();
    };
    CalendarBridge::resetMessageForBanChangeRepeat = [] { CalendarEvent::resetMessageForBanChangeRepeat(); };

    MenuQuillmate::settingsWindowFactory = [] {
        // The store and the sync slot are looked up when this callback runs, not when the window
        // is made; with either absent, nothing is synced or saved.
        return new QMSetiingsWindowController([] {
            // The pane's closing sync, on the store in use; saved like the activation's.
            if (!StoreStacks::managedObjectContext() || !CalendarBridge::syncCalendarToApp)
                return;
            // The inbound sync does not save, so the save must follow it.
            CalendarBridge::syncCalendarToApp();
            (void)DBWorker::saveContext();
        });
    };
}
