#include "shell/app/AppWiring.h"

#include "calendar/CalendarLookups.h"
#include "calendar/CalendarViews.h"
#include "calendar_sync/CalendarEvent.h"
#include "notes_search/SearchIndex.h"
#include "notes_search/SearchViewController.h"
#include "platform/Alert.h"
#include "shell/DataConteiner.h"
#include "shell/app/AppDelegate.h"
#include "shell/app/CalendarBridge.h"
#include "shell/help/MenuHelp.h"
#include "shell/home/HomeTabViewController.h"
#include "shell/home/HomeTableHooks.h"
#include "shell/main_window/MainWindowController.h"
#include "shell/main_window/PanelFactories.h"
#include "shell/menus/MenuQuillmate.h"
#include "shell/menus/SubMenuCalendar.h"
#include "shell/search/SearchResults.h"
#include "shell/welcome/StartWindowController.h"
#include "store/DuplicateRemoval.h"
#include "store/EntityTask.h"
#include "store/StoreHooks.h"
#include "tasks/TaskFilterItems.h"
#include "tasks/lists/TabTaskViewController.h"
#include "tasks/table/SelectedTaskController.h"
#include "tasks/table/TaskContextMenu.h"
#include "tasks/table/TaskDeleteFlow.h"

#include <cstdlib>

namespace
{
MainWindowController *mainWindow()
{
    AppDelegate *app = AppDelegate::shared();
    return app ? app->mainWindow() : nullptr;
}

DetailPanelStack *mainDetailStack()
{
    MainWindowController *main = mainWindow();
    return main ? &main->detailStack() : nullptr;
}

// The current title of a system calendar. The calendar sync does not list
// the system's calendars yet: no title, so rows show the one the task kept.
QString calendarTitle(const QString &)
{
    return QString();
}
} // namespace

void AppWiring::install()
{
    installStoreHooks();
    installCalendarHooks();
    installScreens();
}

void AppWiring::installStoreHooks()
{
    StoreHooks::contactsDisplayOrder = [] { return int(DataConteiner::shared().contactsDisplayOrder()); };
    // Every save that touches tasks updates the launcher badge and the
    // sidebar's counts.
    StoreHooks::badgeUpdate = [] {
        AppDelegate *app = AppDelegate::shared();
        if (!app)
            return;
        app->badgeUpdata();
        if (MainWindowController *main = app->mainWindow())
            main->countTasksBadge();
    };
    StoreHooks::addSearchIndex = &SearchIndex::addIndexWithObject;
    StoreHooks::deleteSearchIndex = &SearchIndex::deleteIndexWithObjects;
    StoreHooks::storeOpenFailed = [](const StoreError &error) {
        Alert::run(QStringLiteral("Quillmate cannot open its data"), error.message);
        std::exit(1);
    };
}

void AppWiring::installCalendarHooks()
{
    // Calendar access has one answer: the calendar bridge's.
    StoreHooks::hasCalendarAccess = &CalendarEvent::hasAccesToCalendar;
    StoreHooks::hasAppleCalendarAccess = &CalendarEvent::hasAccesToAppleCalendar;
    CalendarBridge::hasAccesToAppleCalendar = &CalendarEvent::hasAccesToAppleCalendar;
    CalendarBridge::hasAccesToCalendar = &CalendarEvent::hasAccesToCalendar;
    DuplicateRemoval::initEventCalendarFromTask = &CalendarEvent::initEventCalendarFromTask;

    // Until the calendar sync reads the system's calendars, the app works as
    // one without calendar access: no calendars, no events, no syncing.
    StoreHooks::chosenCalendarIdentifiers = [] { return QStringList(); };
    StoreHooks::eventExists = [](const QString &) { return true; }; // never taken for deleted
    StoreHooks::ownCalendar = [] { return std::optional<CalendarInfo>(); };
    CalendarBridge::refreshSourcesIfNecessary = [] {};
    CalendarBridge::handleChangedCalendars = [] {};
    CalendarBridge::getSourceType = [] { return 0; };
    CalendarBridge::isOurCalendar = [] { return false; };
    CalendarBridge::tryCreateMessageForBanEditingRepeatTask = [] {};
    CalendarBridge::resetMessageForBanChangeRepeat = [] {};
    CalendarBridge::syncAppToCalendar = [](bool) {};
    CalendarBridge::syncCalendarToApp = [] {};
    CalendarLookups::colorOfCalendar = [](const QString &) { return std::optional<QColor>(); };
    CalendarLookups::defaultCalendarColor = [] { return std::optional<QColor>(); };
    HomeTableHooks::calendarTitle = &calendarTitle;
    TaskDeleteFlow::calendarTitle = &calendarTitle;
}

void AppWiring::installScreens()
{
    // The list screens the sidebar opens, and the pick lists of the filters.
    HomeTabViewController::install();
    TabTaskViewController::install();
    TaskFilterItems::registerPickListLoaders();

    // Task tables below the shell: panels in the main window's stack, the
    // task context menu and the shared selection.
    TaskDeleteFlow::closePanels = [](const std::vector<EntityTask *> &tasks) {
        if (MainWindowController *main = mainWindow())
            main->removeAllDetailFromTasks(tasks);
    };
    HomeTableHooks::detailStack = &mainDetailStack;
    TabTaskViewController::detailStack = &mainDetailStack;
    HomeTableHooks::addSelectedTask = [](EntityTask *task) {
        SelectedTaskController::sharedCenter().addTask(task);
    };
    HomeTableHooks::removeSelectedTask = [](EntityTask *task) {
        SelectedTaskController::sharedCenter().removeTask(task);
    };
    HomeTableHooks::taskMenu = [](EntityTask *task, QWidget *cell, const QPoint &globalPos,
                                  HomeTableHooks::DidEditTask didEdit) {
        auto *menu = new TaskContextMenu(task, cell ? cell->window() : nullptr);
        QObject::connect(menu, &TaskContextMenu::didEditTask, menu,
                         [didEdit](EntityTask *edited, double delay) {
                             if (didEdit)
                                 didEdit(edited, delay);
                         });
        menu->popupAt(globalPos);
    };
    HomeTableHooks::dayCalendar = &CalendarViews::dayCalendar;

    // The welcome window and its user guide.
    AppDelegate::startWindowFactory = [] { return new StartWindowController; };
    StartWindowController::openUserGuide = &MenuHelp::menuClickHelp;

    // The results popover of the main window's search field.
    SearchResults::factory = [] {
        return std::unique_ptr<SearchResults>(std::make_unique<SearchViewController>());
    };

    // Screens not built yet open nothing: the task editor's panels and
    // new-task window, the project panel, the preferences and the
    // go-to-date sheet.
    PanelFactories::taskPanel = [](EntityTask *) -> DetailPanel * { return nullptr; };
    PanelFactories::projectPanel = [](EntityProject *) -> DetailPanel * { return nullptr; };
    PanelFactories::newTaskWindow = [](const NewTaskPresets &) -> QWidget * { return nullptr; };
    MenuQuillmate::settingsWindowFactory = []() -> QWidget * { return nullptr; };
    SubMenuCalendar::goToDateSheetFactory =
        [](QWidget *, std::function<void(const QDateTime &)>) -> QWidget * { return nullptr; };
}
