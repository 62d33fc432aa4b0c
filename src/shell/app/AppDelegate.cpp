#include "shell/app/AppDelegate.h"

#include "calendar_sync/CalendarEvent.h"
#include "calendar_sync/SeriesSaveSteps.h"
#include "model/TaskLocalNotifications.h"
#include "platform/Alert.h"
#include "platform/Clock.h"
#include "platform/Delayed.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/TerminationSignals.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotificationCenter.h"
#include "platform/contacts/ContactsAccess.h"
#include "platform/objectstore/ObjectStore.h"
#include "shell/DataConteiner.h"
#include "shell/app/AfterFirstPaint.h"
#include "shell/app/DockBadge.h"
#include "shell/app/LaunchProbe.h"
#include "shell/app/SingleInstance.h"
#include "shell/help/AboutWindowController.h"
#include "shell/main_window/MainWindowController.h"
#include "shell/main_window/RecordPanel.h"
#include "shell/menus/MainMenu.h"
#include "shell/welcome/StartWindowController.h"
#include "store/CloudDefaults.h"
#include "store/DBWorker.h"
#include "store/DuplicateRemoval.h"
#include "store/EntityCategory.h"
#include "store/EntityTask.h"
#include "store/FileManager.h"
#include "store/IcloudManager.h"
#include "store/ReleasedPhotos.h"
#include "store/StoreHooks.h"
#include "store/StoreStacks.h"

#include <QApplication>
#include <QDir>
#include <QSessionManager>

namespace
{
AppDelegate *g_shared = nullptr;

QString yesNo(bool value)
{
    return value ? QStringLiteral("YES") : QStringLiteral("NO");
}

// The active stack's store when it is open (below).
ObjectStore *openActiveStore();
} // namespace

AppDelegate::AppDelegate(QObject *parent) : QObject(parent)
{
    g_shared = this;
    m_mainMenu = new MainMenu(this);
    m_badgeTimer.setInterval(60 * 1000);
    connect(&m_badgeTimer, &QTimer::timeout, this, &AppDelegate::badgeUpdata);
}

AppDelegate::~AppDelegate()
{
    UserNotificationCenter::defaultUserNotificationCenter().setActivationHandler(nullptr);
    delete m_mainWindow.data();
    delete m_window.data();
    if (g_shared == this)
        g_shared = nullptr;
}

AppDelegate *AppDelegate::shared()
{
    return g_shared;
}

MainWindowController *AppDelegate::mainWindow() const
{
    return m_mainWindow;
}

QWidget *AppDelegate::window() const
{
    return m_window;
}

DataConteiner &AppDelegate::dataConteiner()
{
    return DataConteiner::shared();
}

ObjectStore *AppDelegate::managedObjectContext() const
{
    return StoreStacks::managedObjectContext();
}

// ---------------------------------------------------------------- launch

bool AppDelegate::launch()
{
    // Nothing runs on a store that cannot be opened; the report went to
    // storeCannotOpen.
    if (StoreStacks::openActiveStore().failed())
        return false;
    LaunchProbe::mark("store open");
    applicationWillFinishLaunching();
    LaunchProbe::mark("main window");
    applicationDidFinishLaunching();
    m_launched = true;
    wireApplicationState();
    // Another program may put a file at the store's path while the app sits
    // idle (a backup restored by mv): looked at every second, so that
    // everything held goes to a new store file at once, not at the next
    // save or activation. A store already detached (a new file could not
    // be written) is tried again every few seconds by the store's own retry.
    m_storeFileTimer.setInterval(1000);
    connect(&m_storeFileTimer, &QTimer::timeout, this, [] {
        if (ObjectStore *s = openActiveStore();
            s && !s->isDetached() && s->checkFile() != ObjectStore::FileState::Ours)
            DBWorker::checkStoreFile();
    });
    m_storeFileTimer.start();
    // The app counts as active right after launch.
    m_active = true;
    applicationDidBecomeActive();
    return true;
}

void AppDelegate::storeCannotOpen(const StoreError &error)
{
    Alert::run(QMLocalized("Quillmate cannot open its data"), error.message, {QMLocalized("Quit")});
    // Ends the running event loop; at launch, launch() answers false.
    QCoreApplication::exit(1);
}

void AppDelegate::wireApplicationState()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && !m_active) {
            m_active = true;
            applicationDidBecomeActive();
        } else if (state != Qt::ApplicationActive && m_active) {
            m_active = false;
            applicationDidResignActive();
        }
    });
    // The session ends: the same quit path, which may refuse.
    connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &manager) {
        if (!requestQuit())
            manager.cancel();
    });
}

void AppDelegate::applicationWillFinishLaunching()
{
    UserDefaults &defaults = UserDefaults::standard();
    defaults.setValue(QStringLiteral("CalendarState"), 0);
    defaults.setValue(QStringLiteral("SelectSortCategoryIndex"), -1);
    defaults.remove(QStringLiteral("CalendarLastDate"));

    getAccsesToContact();
    FileManager::createAppFolder();
    startMainWindow();
    m_isPositionInbox = false;
    StartWindowController::startValueUserDefaults();
    DuplicateRemoval::deleteDuplicateCategories();
}

void AppDelegate::applicationDidFinishLaunching()
{
    CloudDefaults::shared().start();
    FileManager::createFolder(QStringLiteral("Vantorel Images"));
    // The launcher's count is no part of the window: it waits for the
    // window's first frame.
    AfterFirstPaint::run(
        m_mainWindow, [this] { badgeUpdata(); }, 1000, QStringLiteral("launchBadge"));
    // The dashboard shown first waits out the sidebar's selection delay:
    // its blocks are queried meanwhile, so it only has to show them.
    AfterFirstPaint::run(
        m_mainWindow, [this] { queryDashboardBlocks(600); }, 1000, QStringLiteral("dashboardBlocksQuery"));
    // The dashboard itself is made meanwhile, hidden, in steps of its own:
    // the selection then only shows it.
    AfterFirstPaint::run(
        m_mainWindow,
        [this] {
            if (m_mainWindow)
                m_mainWindow->prepareFirstRow();
        },
        1000, QStringLiteral("dashboardAhead"));
    // The first Delegated or Not Done list finds its order made.
    AfterFirstPaint::run(
        m_mainWindow, [this] { prepareListOrders(600); }, 1000, QStringLiteral("listOrders"));
    UserNotificationCenter &reminders = UserNotificationCenter::defaultUserNotificationCenter();
    reminders.setActivationHandler([this](const UserNotification &n) { didActivateNotification(n); });
    // A reminder due while the machine slept is shown as it wakes.
    reminders.listenForSystemResume();
    m_badgeTimer.start();

    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.observe(QStringLiteral("PositionInboxTask"), this,
                   [this](const Notification &) { positionInboxTask(); });
    center.observe(QStringLiteral("com.orvane.quillmate.preferences"), this,
                   [this](const Notification &) { reloadCalendarSetting(); });
    // Access granted at the first request: the activation's checks run again
    // at once, as they would when the system's dialog gives the app back.
    center.observe(QStringLiteral("CalendarAccessGranted"), this, [this](const Notification &) {
        if (m_active)
            applicationDidBecomeActive();
    });
    // After a store switch the local notifications are those of the now
    // active store's tasks (once the switch's own work is done).
    // The dock badge counts the now active store's tasks at once, either way.
    center.observe(QStringLiteral("ActiveStoreChanged"), this, [this](const Notification &) {
        Delayed::perform(this, 0, [this] {
            if (!CalendarEvent::hasAccesToCalendar())
                TaskLocalNotifications::rescheduleAll();
            badgeUpdata();
        });
    });
}

void AppDelegate::queryDashboardBlocks(int triesLeft)
{
    constexpr int PollMs = 20;
    DBWorker::weekBlockGeneration();
    if (DBWorker::overdueBlockWaits() && triesLeft > 0) {
        Delayed::perform(this, PollMs, [this, triesLeft] { queryDashboardBlocks(triesLeft - 1); });
        return;
    }
    // An event of its own: both blocks in one held the launch's window. The
    // overdue tasks are ordered beside it.
    Delayed::perform(this, 0, [] { DBWorker::prepareOverdueBlock(); });
}

void AppDelegate::prepareListOrders(int triesLeft)
{
    constexpr int PollMs = 50;
    if (DBWorker::listTitleRanksPending()) {
        if (triesLeft > 0)
            Delayed::perform(this, PollMs, [this, triesLeft] { prepareListOrders(triesLeft - 1); });
        return;
    }
    // Steps of their own: input waiting between them goes first.
    Delayed::perform(this, 0, [this] {
        DBWorker::prepareNotDoneOrder();
        prepareContactOrder(600);
    });
}

void AppDelegate::prepareContactOrder(int triesLeft)
{
    // The Not Done order is taken for the lists once back from its thread.
    constexpr int PollMs = 20;
    if (DBWorker::notDoneOrderPending() && triesLeft > 0) {
        Delayed::perform(this, PollMs, [this, triesLeft] { prepareContactOrder(triesLeft - 1); });
        return;
    }
    contactOrderStep(200);
}

void AppDelegate::contactOrderStep(int stepsLeft)
{
    constexpr int StepMs = 4;
    Delayed::perform(this, 0, [this, stepsLeft] {
        if (DBWorker::prepareContactOrder(StepMs) && stepsLeft > 0)
            contactOrderStep(stepsLeft - 1);
    });
}

void AppDelegate::getAccsesToContact()
{
    const ContactsAccess::Status status = ContactsAccess::authorizationStatus();
    if (status == ContactsAccess::NotDetermined || status == ContactsAccess::Authorized)
        return;
    Alert::run(QMLocalized("To access Contacts change privacy settings on your device"),
               QMLocalized("No access to contacts"), {QMLocalized("OK")});
}

// ---------------------------------------------------------------- activity

void AppDelegate::applicationDidBecomeActive()
{
    // A reminder that came due unseen (a sleep, the clock set ahead) is
    // shown now, whatever calendar access says.
    UserNotificationCenter::defaultUserNotificationCenter().deliverDueNotifications();
    // A store file removed or replaced meanwhile is told first (once).
    DBWorker::checkStoreFile();
    // Changes kept for want of room: the user may have made some meanwhile.
    DBWorker::retryKeptChanges();
    // The zone may have changed while the app was in the background.
    Clock::refreshSystemTimeZone();
    // The calendar files changed meanwhile are read first, in steps (many
    // changed files never hold the window); the rest runs on a whole read,
    // once for activations that came meanwhile.
    if (m_activationWaiting)
        return;
    m_activationWaiting = true;
    CalendarEvent::readCalendarsInSteps([self = QPointer<AppDelegate>(this)] {
        if (self) {
            self->m_activationWaiting = false;
            self->activateWithCalendarsRead();
        }
    });
}

void AppDelegate::activateWithCalendarsRead()
{
    DBWorker::handleBeforeAllCalendarsSync();
    UserDefaults &defaults = UserDefaults::standard();
    const QVariant previousSum = defaults.value(QStringLiteral("sumStatuses"));
    const QString previousAccess = defaults.stringForKey(QStringLiteral("isAccessToCalendar"));

    const bool C = IcloudManager::connectIcloud();
    Log::trace(QStringLiteral("SYNC:%@ - ACCESS TO ICLOUD"), yesNo(C));
    // Each activation asks the system afresh: the user may have changed access meanwhile.
    CalendarEvent::forgetAuthorization();
    const bool A = CalendarEvent::hasAccesToAppleCalendar();
    if (A) {
        CalendarEvent::refreshSourcesIfNecessary();
        CalendarEvent::handleChangedCalendars();
    }
    Log::trace(QStringLiteral("SYNC:%@ - ACCESS TO CALENDAR"), yesNo(A));
    const bool S = CalendarEvent::getSourceType() == 2;
    Log::trace(QStringLiteral("SYNC:%@ - iCLOUD CALENDARS"), yesNo(S));

    const QString sum = QString::number(int(A) + int(C) + int(S));
    defaults.setValue(QStringLiteral("sumStatuses"), sum);

    const bool disagree = A && C != S;
    if (disagree && previousSum.isValid() && previousSum.toString() != sum) {
        const QString text =
            C ? QMLocalized("To sync the app with the calendar, the system calendar needs a source titled "
                            "“iCloud” while the cloud folder (QUILLMATE_CLOUD_DIR) is there, or the "
                            "cloud folder must go.")
              : QMLocalized("To sync the app with the calendar, the cloud folder (QUILLMATE_CLOUD_DIR) "
                            "must be there while the system calendar has a source titled “iCloud”, or "
                            "that source must go.");
        Log::trace(QStringLiteral("%@"), text);
        Alert::run(QString(), text, {QMLocalized("Continue")});
    }

    const bool access = A && !disagree;
    defaults.setValue(QStringLiteral("isAccessToCalendar"),
                      access ? QStringLiteral("YES") : QStringLiteral("NO"));
    const bool steady = access && previousAccess != QLatin1String("NO");

    CalendarEvent::isOurCalendar();
    CalendarEvent::tryCreateMessageForBanEditingRepeatTask();

    // The schedule of local notifications lives in the process: a run's
    // first activation fills it, so that a user who keeps the app in front
    // is reminded too. The window shows first, and a large store's many
    // are scheduled a part at a time between the window's events.
    if (!access && !m_remindersScheduled) {
        m_remindersScheduled = true;
        AfterFirstPaint::run(
            m_mainWindow,
            [] {
                if (!CalendarEvent::hasAccesToCalendar())
                    TaskLocalNotifications::rescheduleAllInSteps();
            },
            1000, QStringLiteral("launchReminders"));
    }

    // Version "3.0" pushes every task out once more before the inbound sync.
    if (!steady && QCoreApplication::applicationVersion() == QLatin1String("3.0"))
        CalendarEvent::syncAppToCalendarWithNeedCreateNewEvents(true);
    // The inbound pass runs in steps (a large calendar never holds the UI
    // up); what it and the activation changed is saved once it is over.
    DBWorker::saveContextAndGoOn();
    defaults.synchronize();
    CalendarEvent::syncCalendarToAppInSteps([] { DBWorker::saveContextAndGoOn(); });
}

void AppDelegate::applicationDidResignActive()
{
    CalendarEvent::resetMessageForBanChangeRepeat();
    // What came due unseen is shown before any reschedule.
    UserNotificationCenter::defaultUserNotificationCenter().deliverDueNotifications();
    if (!CalendarEvent::hasAccesToCalendar()) {
        // Local notifications stand in for calendar alarms: afterwards the
        // scheduled ones are exactly those of the tasks with alerts still
        // ahead (none shown already).
        TaskLocalNotifications::rescheduleAll();
    }
    badgeUpdata();
    DBWorker::saveContextAndGoOn();
}

void AppDelegate::reloadCalendarSetting()
{
    CalendarEvent::syncCalendarToAppWithTask(nullptr);
}

// ---------------------------------------------------------------- quit

namespace
{
// The active store if it is open. Quitting never opens a store: one that
// could not be opened would only be refused (and reported) again.
ObjectStore *openActiveStore()
{
    return StoreStacks::sampleActive() ? StoreStacks::openSampleStore() : StoreStacks::openUserStore();
}
} // namespace

void AppDelegate::presentSaveError(const StoreError &error)
{
    Alert::run(QMLocalized("Your changes could not be saved"), error.message, {QMLocalized("OK")});
}

bool AppDelegate::writeNewStoreFile()
{
    QString told;
    const StoreError written = DBWorker::writeNewStoreFile(nullptr, &told);
    if (written.failed())
        Alert::run(QMLocalized("The new store file could not be written"), written.message,
                   {QMLocalized("OK")});
    else if (!told.isEmpty())
        Alert::run(QMLocalized("A new store file was written"), told, {QMLocalized("OK")});
    return written.ok();
}

std::optional<AppDelegate::TerminateReply> AppDelegate::askWhenStoreFileGone(ObjectStore *store)
{
    // Once the store's file went, a quit without a new file loses every
    // record that lives only in memory (even with nothing unsaved).
    if (!store || store->checkFile() == ObjectStore::FileState::Ours)
        return std::nullopt;
    // Written to a new store file at once where it can be; asked only when that fails.
    if (DBWorker::checkStoreFile())
        return std::nullopt;
    // Only a log or index put back leaves every save in the app's own file.
    const QString without =
        store->fileGoneButSavesKept()
            ? QMLocalized("Quitting without it keeps what was saved, in the store file; changes not saved "
                          "since are lost.")
            : QMLocalized("Quitting without it loses every record: every task, project, contact, company and "
                          "note.");
    const int answer = Alert::run(
        QMLocalized("Write a new store file before quitting?"),
        store->detachedError().message + QStringLiteral("\n\n") + without,
        {QMLocalized("Write a New Store File"), QMLocalized("Quit anyway"), QMLocalized("Cancel")});
    if (answer == Alert::SecondButton)
        return TerminateNow;
    if (answer != Alert::FirstButton || !writeNewStoreFile())
        return TerminateCancel;
    return std::nullopt; // written: the quit goes on as usual
}

AppDelegate::TerminateReply AppDelegate::applicationShouldTerminate()
{
    // Edits in an open panel are in its copy, not in the store: its Done
    // first. One that refuses keeps its panel editing, with its alert.
    if (!RecordPanel::finishAllEditing())
        return TerminateCancel;
    // A new-record window holding typed content asks its close question.
    if (!MainWindowController::settleRecordWindowsBeforeQuit())
        return TerminateCancel;
    // A series' save still rebuilding its tasks ends, to be saved below.
    SeriesSaveSteps::finishNow();
    ObjectStore *store = openActiveStore();
    if (const auto reply = askWhenStoreFileGone(store))
        return *reply;
    // A panel's Done above does not wait for the disk: a sync of it that
    // failed is told by the save below.
    if (store)
        store->logSynced(true);
    if (!store || (!store->hasChanges() && !store->logSyncFailed()))
        return TerminateNow;
    // The failure is told here, even when an earlier save told the same.
    StoreError error = DBWorker::saveContext(DBWorker::FailureNotice::CallerTells);
    if (error.code == StoreError::FileGone && StoreHooks::storeFileGone) {
        // The store file went: the offer to write a new one comes first.
        StoreHooks::storeFileGone(error);
        if (!store->isDetached())
            error = DBWorker::saveContext(DBWorker::FailureNotice::CallerTells);
    }
    if (error.ok())
        return TerminateNow;
    // What went wrong first, then whether to quit without it.
    if (error.code != StoreError::FileGone)
        presentSaveError(error);
    // A second quit asked while the error was on screen has decided it.
    if (m_completeQuit)
        return TerminateNow;
    const int answer = Alert::run(
        QMLocalized("Could not save changes while quitting. Quit anyway?"),
        QMLocalized("Quitting now will lose any changes you have made since the last successful save"),
        {QMLocalized("Quit anyway"), QMLocalized("Cancel")});
    return answer == Alert::FirstButton ? TerminateNow : TerminateCancel;
}

void AppDelegate::applicationWillTerminate()
{
    // Also on roads to the end that skipped the quit's question (the
    // session ending): a series' save is whole before the last save.
    SeriesSaveSteps::finishNow();
    ObjectStore *store = openActiveStore();
    if (store)
        DBWorker::saveContextAndGoOn();
    // Undo ends with the run: photo files it kept for it go, once the store
    // no longer names them for good.
    if (!store || !store->hasChanges())
        ReleasedPhotos::removeAll();
}

bool AppDelegate::requestQuit()
{
    switch (m_quitState) {
    case QuitState::Quitting:
        // Decided and saved already: the end of the run is asked for again
        // (whatever held it up, a second request ends it).
        emit quitRequested();
        return true;
    case QuitState::Asking:
        // A second request while the first waits on the user completes it:
        // the open alert is dismissed and the first request quits.
        m_completeQuit = true;
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
        return true;
    case QuitState::Running:
        break;
    }
    m_quitState = QuitState::Asking;
    m_completeQuit = false;
    const TerminateReply reply = applicationShouldTerminate();
    if (reply == TerminateCancel && !m_completeQuit) {
        m_quitState = QuitState::Running;
        return false;
    }
    m_quitState = QuitState::Quitting;
    applicationWillTerminate();
    m_badgeTimer.stop();
    emit quitRequested();
    return true;
}

void AppDelegate::endRunOnQuit()
{
    if (m_endsRunOnQuit)
        return;
    m_endsRunOnQuit = true;
    // Not QApplication::quit, which asks every window to close first and
    // gives up when one of them only hides.
    connect(
        this, &AppDelegate::quitRequested, this, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void AppDelegate::listenForTermination()
{
    if (m_termination)
        return;
    auto *termination = new TerminationSignals(this);
    m_termination = termination;
    connect(termination, &TerminationSignals::terminationRequested, this, [this] { requestQuit(); });
}

// ---------------------------------------------------------------- windows

bool AppDelegate::hasVisibleWindows() const
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && !w->isMinimized() && w->isWindow() && w->windowType() != Qt::Popup &&
            w->windowType() != Qt::ToolTip)
            return true;
    return false;
}

bool AppDelegate::applicationShouldHandleReopen(bool visibleWindows)
{
    // A run on its way out has nothing left to show.
    if (m_quitState == QuitState::Quitting)
        return true;
    // With windows shown they come to the front: behind other programs'
    // windows they would look as if nothing happened.
    if (visibleWindows && m_window && m_window->isVisible() && !(m_mainWindow && m_mainWindow->isVisible())) {
        m_window->raise();
        m_window->activateWindow();
        return true;
    }
    if (m_mainWindow || !startStartWindow())
        startMainWindow();
    return true;
}

void AppDelegate::startMainWindow()
{
    if (!m_mainWindow) {
        m_mainWindow = new MainWindowController;
        m_mainMenu->attach(m_mainWindow);
    }
    if (m_mainWindow->isMinimized())
        m_mainWindow->showNormal();
    m_mainWindow->show();
    m_mainWindow->raise();
    m_mainWindow->activateWindow();
}

bool AppDelegate::startStartWindow()
{
    if (!m_window && startWindowFactory) {
        m_window = startWindowFactory();
        m_mainMenu->attach(m_window);
    }
    if (!m_window)
        return false;
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    if (m_mainWindow)
        m_mainWindow->raise();
    return true;
}

void AppDelegate::about()
{
    AboutWindowController::defaultController()->showWindow();
}

bool AppDelegate::listenForReopen()
{
    if (!m_singleInstance)
        m_singleInstance = new SingleInstance(this);
    return m_singleInstance->listen([this] { applicationShouldHandleReopen(hasVisibleWindows()); });
}

void AppDelegate::didActivateNotification(const UserNotification &notification)
{
    const QString id = notification.userInfo.value(QStringLiteral("TASK_ID_KEY")).toString();
    if (id.isEmpty())
        return;
    auto *task = DBWorker::getObjectFromId<EntityTask>(id);
    if (!task || task->isDeleted())
        return;
    NotificationCenter::defaultCenter().post(QStringLiteral("ClickTableSearch"), QVariant::fromValue(task));
}

void AppDelegate::badgeUpdata()
{
    const int n = int(DBWorker::countStaleTasks());
    DockBadge::setBadgeLabel(n >= 1 ? QString::number(n) : QString());
}
