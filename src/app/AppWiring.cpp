#include "app/AppWiring.h"

#include "calendar/CalendarViews.h"
#include "calendar_sync/CalendarEvent.h"
#include "calendar_sync/CalendarFileUndo.h"
#include "calendar_sync/CalendarReadErrors.h"
#include "calendar_sync/CalendarReplay.h"
#include "calendar_sync/CalendarWritePending.h"
#include "calendar_sync/InboundSyncRun.h"
#include "calendar_sync/SeriesSaveSteps.h"
#include "calendar_sync/windows/CalendarsAppleWindowController.h"
#include "calendar_sync/windows/ImportContactWindowController.h"
#include "cards/LinkedRecordRow.h"
#include "companies/Companies.h"
#include "companies/CompanyDetailViewController.h"
#include "contacts/Contacts.h"
#include "contacts/DetailContactViewController.h"
#include "model/TaskLocalNotifications.h"
#include "model/TaskManager.h"
#include "notes_search/SearchCache.h"
#include "notes_search/SearchIndex.h"
#include "notes_search/notes/DetailNonteViewController.h"
#include "notes_search/notes/Notes.h"
#include "notes_search/popover/SearchViewController.h"
#include "platform/Alert.h"
#include "platform/FormatLocale.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/objectstore/StoreUndoLog.h"
#include "projects/ProjectDetailViewController.h"
#include "projects/Projects.h"
#include "shell/DataConteiner.h"
#include "shell/app/AppDelegate.h"
#include "shell/help/MenuHelp.h"
#include "shell/home/HomeTabViewController.h"
#include "shell/home/HomeTableHooks.h"
#include "shell/main_window/ListRegistry.h"
#include "shell/main_window/MainWindowController.h"
#include "shell/main_window/PanelFactories.h"
#include "shell/main_window/RecordPanel.h"
#include "shell/menus/SubMenuCalendar.h"
#include "shell/search/SearchResults.h"
#include "shell/welcome/StartWindowController.h"
#include "store/DBWorker.h"
#include "store/DuplicateRemoval.h"
#include "store/EntityTask.h"
#include "store/PhotoThumbnails.h"
#include "store/ReleasedPhotos.h"
#include "store/StoreHooks.h"
#include "task_editor/TaskDetailViewController.h"
#include "task_editor/TaskEditor.h"
#include "task_editor/WindowNewTask.h"
#include "tasks/TaskFilterItems.h"
#include "tasks/lists/TabTaskViewController.h"
#include "tasks/table/TaskDeleteFlow.h"
#include "uikit/controls/ToolBarWindows.h"
#include "uikit/style/ApplicationFont.h"
#include "uikit/style/FocusRing.h"
#include "uikit/style/OverlayScrollBars.h"
#include "uikit/style/ScrollBarStyle.h"
#include "uikit/views/SaveFollower.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QTimer>

namespace
{
MainWindowController *mainWindow()
{
    AppDelegate *app = AppDelegate::shared();
    return app ? app->mainWindow() : nullptr;
}

// The launcher badge and the sidebar's counts.
void updateBadges()
{
    AppDelegate *app = AppDelegate::shared();
    if (!app)
        return;
    app->badgeUpdata();
    if (MainWindowController *main = app->mainWindow())
        main->countTasksBadge();
}

// The saves a calendar pass makes on its way count once a turn of the event
// loop, in an event of their own: never inside the pass's steps, and never
// once per save.
void updateBadgesOnceThisTurn()
{
    static bool pending = false;
    if (pending)
        return;
    pending = true;
    QTimer::singleShot(0, qApp, [] {
        pending = false;
        updateBadges();
    });
}

// The title order brought up to date a slice of the titles set at a time
// (a pass's thousands of new tasks took one long event); a list read
// meanwhile takes in the rest itself.
void renewTitleRanksInSteps()
{
    constexpr size_t TitlesAStep = 1500; // a few milliseconds
    QTimer::singleShot(0, qApp, [] {
        if (!DBWorker::renewListTitleRanks(TitlesAStep))
            renewTitleRanksInSteps();
    });
}

// While the pass runs, its saves count at most once every PassBadgesMs: the
// launcher's count goes through every task, and with a save every few steps
// it came every few frames. The save that ends the pass counts at once.
constexpr int PassBadgesMs = 1000;

QPointer<QTimer> &passBadgesTimer()
{
    static QPointer<QTimer> timer;
    return timer;
}

void updateBadgesAfterPassSave()
{
    QPointer<QTimer> &timer = passBadgesTimer();
    if (!timer) {
        timer = new QTimer(qApp);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, &updateBadges);
    }
    if (!InboundSyncRun::isRunning()) {
        timer->stop();
        updateBadgesOnceThisTurn();
    } else if (!timer->isActive()) {
        timer->start(PassBadgesMs);
    }
}
} // namespace

void AppWiring::install()
{
    installStoreHooks();
    installCalendarHooks();
    installScreens();
    // What lives beside the store follows Undo and Redo as it follows the
    // same change made by hand (the sidebar's rows: the main window's own).
    StoreUndoLog::addFollower("calendar", nullptr, &CalendarReplay::follow);
    StoreUndoLog::addFollower("reminders", nullptr, &TaskLocalNotifications::follow);
    StoreUndoLog::addFollower("photos", nullptr, &ReleasedPhotos::follow);
}

void AppWiring::installAppearance()
{
    FormatLocale::apply();
    ScrollBarStyle::install();
    OverlayScrollBars::install();
    ApplicationFont::install();
    FocusRing::install();
}

void AppWiring::installStoreHooks()
{
    StoreHooks::contactsDisplayOrder = [] { return int(DataConteiner::shared().contactsDisplayOrder()); };
    // Every save that touches tasks updates the launcher badge and the
    // sidebar's counts, in an event of their own after the save's (both
    // count every task; the Done that saved holds the window already), or
    // for the saves of a calendar pass's steps, after the step that saved
    // (see updateBadgesAfterPassSave).
    StoreHooks::badgeUpdate = [] {
        if (InboundSyncRun::isStepping())
            updateBadgesAfterPassSave();
        else
            updateBadgesOnceThisTurn();
    };
    // The screens that follow saves (Home, the calendar's) take a pass's
    // saves in one reload at its end, not one per save on the way.
    SaveFollower::savesInRun = [] { return InboundSyncRun::isStepping() && InboundSyncRun::isRunning(); };
    // A pass whose last save came in one of its steps counts at its end.
    InboundSyncRun::passOver = [] {
        if (QTimer *timer = passBadgesTimer(); timer && timer->isActive()) {
            timer->stop();
            updateBadgesOnceThisTurn();
        }
        // The title order takes the pass's new and renamed tasks in steps
        // of their own, ahead of the screens' reloads that read it.
        renewTitleRanksInSteps();
        // Home's blocks are queried a step each ahead of the reloads: its
        // reload made both at once and held the window past a frame. The
        // overdue tasks are ordered beside the week's query.
        SaveFollower::runOver(
            {[] { DBWorker::prepareOverdueBlock(); }, [] { (void)DBWorker::weekBlockGeneration(); }});
    };
    StoreHooks::addSearchIndex = &SearchIndex::addIndexWithObject;
    StoreHooks::deleteSearchIndex = &SearchIndex::deleteIndexWithObjects;
    StoreHooks::searchRowTexts = &SearchIndex::rowTexts;
    // With a store open the window will show photos: their decoder is
    // loaded beside it, not on the first photo shown.
    StoreHooks::storeOpened = [](ObjectStore *store) {
        SearchCache::prepare(store);
        PhotoThumbnails::prepareReading();
    };
    // A save that cannot be written (a full disk, a read-only store file)
    // is told at once, with its cause; the changes stay pending.
    StoreHooks::saveFailed = &AppDelegate::presentSaveError;
    // A store that cannot be opened: the message, and the run ends.
    StoreHooks::storeOpenFailed = &AppDelegate::storeCannotOpen;
    // An empty or unreadable store file went aside with what lay beside it
    // (which may hold records) and a new store began: the user hears where.
    StoreHooks::storeSetAside = [](const QString &message) {
        Alert::run(QMLocalized("Quillmate started a new store"), message, {QMLocalized("OK")});
    };
    // The store file removed or replaced while open, and a new store file
    // could not be written at once (each save tries again): nothing more
    // goes to the old one; the user may try now.
    StoreHooks::storeFileGone = [](const StoreError &error) {
        const int answer = Alert::run(QMLocalized("The store file was removed or replaced"), error.message,
                                      {QMLocalized("Write a New Store File"), QMLocalized("Not Now")});
        if (answer == Alert::FirstButton)
            AppDelegate::writeNewStoreFile();
    };
    // The store file removed, replaced or written over while open:
    // everything was written to a new store file at once; the user hears
    // where the other file went.
    StoreHooks::storeWrittenAnew = [](const QString &message) {
        Alert::run(QMLocalized("A new store file was written"), message, {QMLocalized("OK")});
    };
    // A launch finished what a stop left of the store's files: what it did.
    StoreHooks::storeFinishedAtOpen = [](const QString &message) {
        Alert::run(QMLocalized("Quillmate was stopped in the middle of its work"), message,
                   {QMLocalized("OK")});
    };
    // The settings file could not be written (the previous one stays):
    // told once, after whatever work asked for the write.
    UserDefaults::writeFailed = [](const QString &message) {
        QTimer::singleShot(0, [message] {
            Alert::run(QMLocalized("Your settings could not be saved"), message, {QMLocalized("OK")});
        });
    };
}

void AppWiring::installCalendarHooks()
{
    // The bridge over the system calendar; calendar access has one answer, its.
    CalendarEvent::installSystemCalendar();
    StoreHooks::hasCalendarAccess = &CalendarEvent::hasAccesToCalendar;
    StoreHooks::hasAppleCalendarAccess = &CalendarEvent::hasAccesToAppleCalendar;
    StoreHooks::chosenCalendarIdentifiers = &CalendarEvent::chosenIdentifierTexts;
    StoreHooks::eventExists = &CalendarEvent::eventExists;
    StoreHooks::ownCalendar = &CalendarEvent::ownCalendarInfo;
    DuplicateRemoval::initEventCalendarFromTask = &CalendarEvent::initEventCalendarFromTask;
    // "Save All Future Tasks" rebuilds the series' tasks in steps of the
    // loop; a switch of stores finishes such a save on its own store first.
    SeriesSaveSteps::setEnabled(true);
    StoreHooks::activeStoreWillChange = &SeriesSaveSteps::finishNow;
    // An event that could not be written is told once per run of failures;
    // the task keeps its edit and the write is tried again.
    CalendarWritePending::writeFailed = [](const QString &title, const QString &detail) {
        const QString kept =
            QMLocalized("Your change is kept and written to the calendar as soon as it can be.");
        Alert::run(title, detail.isEmpty() ? kept : detail + QStringLiteral("\n\n") + kept,
                   {QMLocalized("OK")});
    };
    // A file no later try writes is told as it is, with no promise.
    CalendarWritePending::writeRefused = [](const QString &title, const QString &detail) {
        Alert::run(title, detail, {QMLocalized("OK")});
    };
    // What Undo or Redo could not do in the calendar's files (another
    // program wrote them since) is told at once.
    CalendarFileUndo::told = [](const QString &message, const QString &detail) {
        QTimer::singleShot(0, qApp, [message, detail] { Alert::run(message, detail, {QMLocalized("OK")}); });
    };

    // A file that holds back the deletions of its calendar, or events that
    // cannot be read, is told once per run of read errors, after the sync's
    // step that found it.
    const auto tellReadError = [](const QString &message) {
        QTimer::singleShot(0, qApp, [message] { Alert::run(message, QString(), {QMLocalized("OK")}); });
    };
    CalendarReadErrors::deletionsHeldBack = tellReadError;
    CalendarReadErrors::eventsUnusable = tellReadError;

    // The calendar screen's "Calendars" button opens the chooser.
    CalendarsAppleWindowController::install();
    // The calendar chooser is a sheet on the main window.
    ToolBarWindows::setMainWindow([]() -> QWidget * {
        AppDelegate *app = AppDelegate::shared();
        return app ? app->mainWindow() : nullptr;
    });
    // The people list's import button opens the contacts import.
    ImportContactWindowController::install();
}

void AppWiring::installScreens()
{
    // The list screens the sidebar opens, and the pick lists of the filters.
    HomeTabViewController::install();
    TabTaskViewController::install();
    TaskFilterItems::registerPickListLoaders();
    LinkedRecordRow::registerProjectLoader();

    // Task tables below the shell (the home tables among them): panels in the
    // main window's stack.
    TaskDeleteFlow::closePanels = [](const std::vector<EntityTask *> &tasks) {
        if (MainWindowController *main = mainWindow())
            main->removeAllDetailFromTasks(tasks);
    };
    TaskManager::finishPanelsShowing = &RecordPanel::finishEditingShowing;
    HomeTableHooks::dayCalendar = &CalendarViews::dayCalendar;

    // The calendar screen of the "Calendar" row and the Calendar menu's Go To
    // Date sheet.
    ListRegistry::registerList(QStringLiteral("Calendar"), [](QWidget *parent, EntityContactGroup *) {
        return CalendarViews::calendarScreen(parent);
    });
    SubMenuCalendar::goToDateSheetFactory = &CalendarViews::goToDateSheet;

    // The welcome window and its user guide.
    AppDelegate::startWindowFactory = [] { return new StartWindowController; };
    StartWindowController::openUserGuide = &MenuHelp::menuClickHelp;

    // The task editor: the new-task window of the lists, the menu, the
    // calendar and the toolbar, and the task panel of every task opener
    // (the lists, Home, the calendar and the project and contact tables).
    TaskEditor::install();
    PanelFactories::newTaskWindow = [](const NewTaskPresets &presets) -> QWidget * {
        return new WindowNewTask(presets);
    };
    PanelFactories::taskPanel = [](EntityTask *task) -> DetailPanel * {
        return task ? new TaskDetailViewController(task) : nullptr;
    };

    // The results popover of the main window's search field.
    SearchResults::factory = [] {
        return std::unique_ptr<SearchResults>(std::make_unique<SearchViewController>());
    };

    // The projects list and the new-project window; a project's panel for
    // every opener (a task, a contact, the search), pushed with Back.
    Projects::install();
    PanelFactories::projectPanel = [](EntityProject *project) -> DetailPanel * {
        return project ? new ProjectDetailViewController(project, PanelPlacement::Pushed) : nullptr;
    };
    // The People list and the group tabs and the new-contact window; a
    // contact's panel for every opener (a task's delegate, a project's
    // contact, a company's contacts, a note), pushed with Back.
    Contacts::install();
    PanelFactories::contactPanel = [](EntityContacts *contact) -> DetailPanel * {
        return contact ? new DetailContactViewController(contact, PanelPlacement::Pushed) : nullptr;
    };
    // The Companies list and the new-company window; a company's panel for
    // every opener (a task's company, a contact's company button), pushed
    // with Back.
    Companies::install();
    PanelFactories::companyPanel = [](EntityCompany *company) -> DetailPanel * {
        return company ? new CompanyDetailViewController(company, PanelPlacement::Pushed) : nullptr;
    };
    // The notes list and the new-note window; a note's panel for an opener
    // outside the list.
    Notes::install();
    PanelFactories::notePanel = [](EntityNote *note) -> DetailPanel * {
        return note ? new DetailNonteViewController(note, PanelPlacement::Pushed) : nullptr;
    };
}
