#pragma once

#include "platform/UpwardSlot.h"
#include "platform/objectstore/StoreError.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class DataConteiner;
class EntityCategory;
class MainMenu;
class MainWindowController;
class ObjectStore;
class QWidget;
class SingleInstance;
struct UserNotification;

// The one object that lives for the whole run: what happens at launch, each
// time the app becomes or stops being the active application, on reopen and
// at quit; the launcher badge; the switch between the main window and the
// welcome window; the task of a clicked notification. Every part reaches it
// through AppDelegate::shared().
class AppDelegate : public QObject
{
    Q_OBJECT
public:
    explicit AppDelegate(QObject *parent = nullptr);
    ~AppDelegate() override;

    // The delegate of this run, or nullptr.
    static AppDelegate *shared();

    // Launch: the steps before and after launching finishes, then the first
    // activation, and from then on the app's state changes from Qt.
    // False when the active store cannot be opened: nothing else is done,
    // and the app is to end with a non-zero status.
    bool launch();
    // A store that cannot be opened: the message, then the end of the run
    // with status 1 (the app's wiring points the store's report here).
    static void storeCannotOpen(const StoreError &error);
    // A save that could not be written: its cause, with OK (the changes
    // stay pending).
    static void presentSaveError(const StoreError &error);
    void applicationWillFinishLaunching();
    void applicationDidFinishLaunching();
    void applicationDidBecomeActive();
    void applicationDidResignActive();

    enum TerminateReply { TerminateNow, TerminateCancel };
    TerminateReply applicationShouldTerminate();
    // Everything the store holds written to a new store file at its path
    // (its file removed or replaced); a failure, or another file moved
    // aside, is told. Answers whether it was written.
    static bool writeNewStoreFile();
    void applicationWillTerminate();

    // The quit road, one state at a time. Running: a request asks (saving
    // first; a failed save asks the user). Asking: the first request waits
    // on the user; another request completes it. Quitting: decided and
    // saved; every later request asks for the end of the run again.
    enum class QuitState { Running, Asking, Quitting };
    QuitState quitState() const { return m_quitState; }
    // The one way to quit (menu, SIGTERM, SIGINT, session end): asks,
    // saves, and emits quitRequested when the quit is decided. Returns
    // whether it quits.
    bool requestQuit();
    // The run ends on quitRequested: the event loop, and any loop nested in
    // it (a modal alert, a menu), is left; no window can refuse it.
    void endRunOnQuit();
    // SIGTERM, SIGINT and SIGHUP take the quit road.
    void listenForTermination();
    // Closing the last window never quits.
    static bool applicationShouldTerminateAfterLastWindowClosed() { return false; }
    // Another launch asked for us: the main window (or the welcome window
    // when it is the one shown) comes to the front, shown again when hidden.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    bool hasVisibleWindows() const;
    void didActivateNotification(const UserNotification &notification);

    void startMainWindow();
    // Shows the welcome window; false when there is none to show.
    bool startStartWindow();
    // Contacts access refused: tells the user how to allow it.
    static void getAccsesToContact();
    void badgeUpdata();
    void positionInboxTask() { m_isPositionInbox = true; }
    bool isPositionInbox() const { return m_isPositionInbox; }
    void reloadCalendarSetting();

    MainWindowController *mainWindow() const;
    // The menu bar's menus, made with the delegate; every window that shows
    // them attaches them.
    MainMenu *mainMenu() const { return m_mainMenu; }
    // The About window to the front.
    void about();
    QWidget *window() const;
    DataConteiner &dataConteiner();
    ObjectStore *managedObjectContext() const;

    // The welcome window, built by its own screen; without it the
    // "Start page" button leaves the main window in place.
    static inline UpwardSlot<QWidget *()> startWindowFactory{"AppDelegate::startWindowFactory"};

    // Listens for later launches (the app's entry calls it).
    bool listenForReopen();

signals:
    void quitRequested();

private:
    void wireApplicationState();
    // The activation's calendar part, once the changed calendar files are
    // read (CalendarEvent::readCalendarsInSteps).
    void activateWithCalendarsRead();
    // The lists' orders made in the launch's idle time once the title order
    // is ready (polled; given up after `triesLeft` polls).
    void prepareListOrders(int triesLeft);
    void prepareContactOrder(int triesLeft);
    void contactOrderStep(int stepsLeft);
    // The dashboard's blocks asked for ahead of its showing; the overdue one
    // once it need not wait (DBWorker::overdueBlockWaits; polled).
    void queryDashboardBlocks(int triesLeft);
    // At quit, while the store's file is gone or replaced: whether to write
    // a new one first (the default), quit and lose every record, or stay.
    // Nothing when the file is the store's own or a new one was written.
    std::optional<TerminateReply> askWhenStoreFileGone(ObjectStore *store);

    QPointer<MainWindowController> m_mainWindow;
    QPointer<QWidget> m_window;
    bool m_isPositionInbox = false;
    bool m_active = false;
    // An activation waits for the calendar files to be read.
    bool m_activationWaiting = false;
    // The reminders of this run were scheduled (at its first activation).
    bool m_remindersScheduled = false;
    bool m_launched = false;
    QuitState m_quitState = QuitState::Running;
    bool m_completeQuit = false;
    bool m_endsRunOnQuit = false;
    QObject *m_termination = nullptr;
    QTimer m_badgeTimer;
    // Looks at the store's file while the app sits idle (see launch()).
    QTimer m_storeFileTimer;
    SingleInstance *m_singleInstance = nullptr;
    MainMenu *m_mainMenu = nullptr;
};
