/*
 * Drives the application delegate through launch, activation, resignation, reopening, quitting and
 * termination signals, and checks what then happens to windows, stored settings, local
 * notifications, the launcher badge and unsaved edits. AppDelegateTest leaves the launch to its
 * tests so that they can prepare the store, the defaults or the contacts path first, while
 * PanelEditsTest launches in SetUp and puts record panels into edit mode, and
 * PanelEditsAtCloseTest moves those panels into the main window. Answers to alerts are queued
 * before the step that raises them, and the list of shown alerts grows through a test, so counts
 * are totals or are compared with an earlier count. Much of the work arrives through the event
 * loop, hence the waits between an action and its check. Delegate, bridge, hooks and stores share
 * process-wide state, so tests that launch again first drop the old delegate, and teardown
 * releases things in a fixed order.
 */
#include "ShellFixture.h"
#include "support/FakeCalendarBridge.h"

#include "calendar_sync/CalendarEvent.h"

#include "app/AppWiring.h"
#include "companies/CompanyDetailViewController.h"
#include "contacts/DetailContactViewController.h"
#include "model/TaskLocalNotifications.h"
#include "notes_search/notes/DetailNonteViewController.h"
#include "platform/Alert.h"
#include "platform/NotificationCenter.h"
#include "platform/TerminationSignals.h"
#include "platform/calendar/InMemoryEventStore.h"
#include "platform/contacts/ContactsAccess.h"
#include "projects/ProjectDetailViewController.h"
#include "shell/app/AppDelegate.h"
#include "shell/app/DockBadge.h"
#include "shell/app/SingleInstance.h"
#include "shell/home/HomeTabViewController.h"
#include "shell/main_window/OutlineViewExtended.h"
#include "shell/main_window/RecordPanel.h"
#include "shell/main_window/TabsViewController.h"
#include "shell/menus/MenuFile.h"
#include "shell/menus/MenuValidation.h"
#include "store/CloudDefaults.h"
#include "store/DBWorker.h"
#include "store/EntityCategory.h"
#include "store/EntityCompany.h"
#include "store/EntityContactGroup.h"
#include "store/EntityContacts.h"
#include "store/EntityNote.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"
#include "task_editor/TaskDetailViewController.h"

#include "uikit/chrome/ButtonHome.h"
#include "uikit/chrome/StandartWindowButtonsView.h"

#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace
{
// Lists its sources whatever the access, so that the activation's three
// answers can be set one by one.
class SourcesBridge : public FakeCalendarBridge
{
public:
    // bridge() refills the list, so a case can report an iCloud source while access is refused, as
    // the row {false, true, 2} of ActivationTable does.
    std::vector<CalendarSource> sources() override { return sourceList; }
};
} // namespace

// Fixture for tests that decide themselves when the app launches: the delegate stays null until
// launch(), which leaves room to fill the store, block the contacts path or set defaults
// beforehand.
class AppDelegateTest : public ShellFixture
{
protected:
    void TearDown() override
    {
        // The delegate goes first, while the calendar bridge and the store it works with still
        // exist.
        delegate.reset();
        // The bridge is a pointer to the member `calendar`; it must be taken back before the
        // fixture is destroyed, or CalendarEvent would keep a dangling pointer.
        CalendarEvent::setBridge(nullptr);
        // Removing a folder's contents needs write and search permission on it, so both are
        // restored before the folder is removed.
        QFile::setPermissions(ContactsAccess::contactsFolder(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir(ContactsAccess::contactsFolder()).removeRecursively();
        ShellFixture::TearDown();
    }
    // Builds and launches a delegate with the result of its launch() dropped: the tests look at
    // the window, the defaults or the alerts instead. The hooks go in before the delegate exists,
    // so that saves and store switches from the launch onwards can reach them.
    void launch()
    {
        // The store's hooks as the app sets them (the badge follows saves).
        AppWiring::installStoreHooks();
        // The assignment builds the new delegate before it destroys the old one. A test that
        // launches twice therefore resets the pointer first, or two delegates would briefly exist
        // together.
        delegate = std::make_unique<AppDelegate>();
        delegate->launch();
    }
    // The calendar bridge answers with these states (source type 2: an
    // iCloud source); the syncs are counted from here on.
    void bridge(bool access, int sourceType)
    {
        // The same bridge object serves all rows of a table, so access and sources are both set
        // anew here and nothing carries over from the row before.
        calendar.access = access;
        calendar.sourceList.clear();
        // A type other than 2 leaves the source list empty: the bridge then reports no source at
        // all, not a source of another type.
        if (sourceType == 2)
            calendar.sourceList = {
                {QStringLiteral("icloud"), QStringLiteral("iCloud"), CalendarSource::Kind::CalDAV}};
        CalendarEvent::setBridge(&calendar);
        // Taken last, so that passes run before this point, including those of an earlier table
        // row, do not count in inbound() and outbound().
        passesBefore = CalendarEvent::syncPasses();
    }
    // The counters of CalendarEvent run on through the process, so a test sees the difference from
    // the snapshot. It means something once bridge() has taken that snapshot: with 4 inbound
    // passes before and 5 now, the result is 1.
    int inbound() const { return CalendarEvent::syncPasses().inbound - passesBefore.inbound; }
    int outbound() const { return CalendarEvent::syncPasses().outbound - passesBefore.outbound; }
    // Sets whether the app finds a cloud folder. Absence is made by unsetting the environment
    // variable alone; the folder on disk may stay. The variable belongs to the whole process, and
    // the last row of ActivationTable passes false, which leaves it unset.
    void cloud(bool present)
    {
        if (present) {
            QDir().mkpath(cloudDir.path());
            qputenv("QUILLMATE_CLOUD_DIR", QFile::encodeName(cloudDir.path()));
        } else {
            qunsetenv("QUILLMATE_CLOUD_DIR");
        }
    }
    // Creates a task in the active store without saving it; callers save once all their tasks are
    // made. The due date lies 3600 seconds after the alert, so an alert at 10:00 belongs to a task
    // due at 11:00.
    EntityTask *taskWithAlert(const QString &title, const QDateTime &alert)
    {
        auto *t = store()->create<EntityTask>();
        t->setTitle(title);
        t->setDueDate(alert.addSecs(3600));
        t->setAlert(alert);
        return t;
    }

    // Null until launch(), and null again wherever a test ends one run to begin another.
    std::unique_ptr<AppDelegate> delegate;
    // Handed to CalendarEvent by address, so it has to outlive its time as the bridge; TearDown
    // takes it back.
    SourcesBridge calendar;
    QTemporaryDir cloudDir;
    // The baseline for inbound() and outbound(), written by bridge().
    CalendarEvent::SyncPasses passesBefore;
};

TEST_F(AppDelegateTest, LaunchResetsViewDefaultsSeedsAndShowsTheMainWindow)
{
    UserDefaults &d = UserDefaults::standard();
    // The three defaults get values that differ from what the launch leaves, so the checks below
    // cannot pass on values that were already right.
    d.setValue(QStringLiteral("CalendarState"), 2);
    d.setValue(QStringLiteral("SelectSortCategoryIndex"), 4);
    d.setValue(QStringLiteral("CalendarLastDate"), Clock::now());
    launch();
    EXPECT_EQ(d.value(QStringLiteral("CalendarState")).toInt(), 0);
    EXPECT_EQ(d.value(QStringLiteral("SelectSortCategoryIndex")).toInt(), -1);
    EXPECT_FALSE(d.contains(QStringLiteral("CalendarLastDate")));
    ASSERT_NE(delegate->mainWindow(), nullptr);
    EXPECT_TRUE(delegate->mainWindow()->isVisible());
    // The store starts without categories of the test's own, so these five come from the launch's
    // seeding.
    EXPECT_EQ(store()->records(StoreEntity::Category).size(), 5u);
    EXPECT_TRUE(QDir(FileManager::appFolderURL()).exists(QStringLiteral("Vantorel Images")));
    // The first sidebar selection is made after launch() has returned, so the event loop must run
    // before Home is selected.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return delegate->mainWindow()->selectItem().title == QLatin1String("Home"); }, 2000));
    EXPECT_TRUE(alerts.shown().isEmpty());
}

TEST_F(AppDelegateTest, TheLaunchMakesHomeAheadWhileItsSelectionWaits)
{
    // Registers the real Home list, so that the launch has a HomeTabViewController to prepare; the
    // cast in the wait below depends on that type.
    HomeTabViewController::install();
    // One hour in milliseconds, far beyond the waits here: the launch's own selection cannot come
    // in between, and the list can be seen prepared but not yet shown.
    MainWindowController::setSelectDelay(60 * 60 * 1000);
    launch();
    MainWindowController *main = delegate->mainWindow();
    ASSERT_NE(main, nullptr);
    // Once the window is painted, hidden, while nothing is shown.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The cast gives null while nothing is prepared or when the list is of another type,
            // and the wait simply goes on.
            auto *home = qobject_cast<HomeTabViewController *>(main->preparedList());
            return home && home->readyAhead();
        },
        3000));
    // A guarded pointer, so that a list destroyed meanwhile would read as null. The comparison
    // after the selection then proves that the prepared object itself is shown, not a second one
    // built in its place.
    QPointer<TabsViewController> ahead = main->preparedList();
    EXPECT_FALSE(ahead->isVisible());
    EXPECT_EQ(main->listOnShow(), nullptr);
    ASSERT_TRUE(main->selectSidebarItem({QStringLiteral("Home")}));
    EXPECT_EQ(main->listOnShow(), ahead.data());
    EXPECT_TRUE(ahead->isVisible());
}

TEST_F(AppDelegateTest, DuplicateCategoriesAreMergedAtLaunch)
{
    // Puts a second "Work" with a task attached into the store before the launch, so that merging
    // has both a duplicate to remove and a reference to move.
    ObjectStore *s = store();
    auto *twin = s->create<EntityCategory>();
    twin->setTitle(QStringLiteral("Work"));
    auto *task = s->create<EntityTask>();
    task->setCategory(twin);
    ASSERT_TRUE(s->save().ok());
    // Closing the stores makes the launch read the twin from disk. The pointers s, twin and task
    // belong to the closed store and must not be used after this, which is why the checks fetch
    // their records again.
    StoreStacks::closeAll();
    launch();
    int works = 0;
    EntityCategory *work = nullptr;
    for (EntityCategory *c : store()->all<EntityCategory>())
        if (c->title() == QLatin1String("Work"))
            ++works, work = c;
    // Exactly one "Work" may remain, whichever of the records survives; `work` then points to it.
    EXPECT_EQ(works, 1);
    ASSERT_EQ(store()->records(StoreEntity::Task).size(), 1u);
    // The task must hang on the survivor. Losing the task, or leaving it without a category, would
    // fail here or on the line before.
    EXPECT_EQ(static_cast<EntityTask *>(store()->records(StoreEntity::Task)[0])->category(), work);
}

TEST_F(AppDelegateTest, RefusedContactsAccessIsExplainedAtLaunch)
{
    // The contacts folder does not exist yet, which reads as not determined; the plain file
    // created below turns the answer into restricted.
    EXPECT_EQ(ContactsAccess::authorizationStatus(), ContactsAccess::NotDetermined);
    // A contacts path that is no folder the app may read stands for a
    // refused access.
    QDir().mkpath(QFileInfo(ContactsAccess::contactsFolder()).absolutePath());
    QFile blocker(ContactsAccess::contactsFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(ContactsAccess::authorizationStatus(), ContactsAccess::Restricted);
    // Queued before the launch because the alert is raised and answered inside launch().
    alerts.answer(QStringLiteral("OK"));
    launch();
    ASSERT_EQ(alerts.shown().size(), 1);
    EXPECT_EQ(alerts.shown()[0].title,
              QStringLiteral("To access Contacts change privacy settings on your device"));
    EXPECT_EQ(alerts.shown()[0].message, QStringLiteral("No access to contacts"));
    EXPECT_TRUE(delegate->mainWindow()->isVisible()) << "launch goes on after the alert";
    // TearDown removes a folder at this path, and QDir does not remove a plain file, so the
    // blocker is deleted here.
    QFile::remove(ContactsAccess::contactsFolder());
}

TEST_F(AppDelegateTest, ASecondLaunchAsksTheFirstToReopen)
{
    launch();
    // The first instance must be listening before it can be asked; the request further down
    // reports success because somebody answers.
    ASSERT_TRUE(delegate->listenForReopen());
    // With the window closed, its becoming visible again can be put down to the reopen request.
    delegate->mainWindow()->close();
    ASSERT_TRUE(SingleInstance::askRunningInstanceToReopen());
    // The request reaches the delegate through the event loop, so the window does not show at
    // once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate->mainWindow()->isVisible(); }, 3000));
}

TEST_F(AppDelegateTest, SettingsFromAnotherDeviceTriggerASync)
{
    launch();
    // Neither access nor a source: the test is about whether a sync pass is started, and the
    // counting begins here, after the launch's own passes.
    bridge(false, 0);
    ASSERT_TRUE(CloudDefaults::shared().setValue(QStringLiteral("SyncPeriodType"), 1));
    // Gives a wrongly sent change notice time to arrive; checked at once, the count of zero would
    // prove nothing.
    QTest::qWait(100);
    EXPECT_EQ(inbound(), 0) << "our own write is no news";
    // Written straight to the file, past CloudDefaults, as a change coming from elsewhere would
    // be. The value also differs from the 1 stored above, so there is something new to find.
    QFile file(CloudDefaults::filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"SyncPeriodType": 2})");
    file.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return inbound() == 1; }, 3000));
    CloudDefaults::shared().stop();
}

TEST_F(AppDelegateTest, ActivationTable)
{
    // One launch serves all rows. A row puts the stored results of a previous activation and the
    // three present states in place, activates once, and compares what was stored, shown and
    // synced.
    launch();
    struct Case {
        // A is calendar access, C the presence of the cloud folder. Access holds when A is true
        // and the folder and the iCloud source are both there or both absent: {true, true, 2} and
        // {true, false, 0} give "YES", {true, true, 0} gives "NO".
        bool A, C;
        // 2 puts an iCloud source into the bridge, 0 leaves it without sources.
        int sourceType;
        const char *previousSum;    // nullptr: none stored yet
        const char *previousAccess; // nullptr: none stored yet
        // The number of the three states that are true: access, cloud folder, iCloud source.
        // {true, true, 0} gives 1 + 1 + 0 = "2", {true, true, 2} gives "3", {false, true, 2} gives
        // 0 + 1 + 1 = "2". The same "2" can thus stand for different combinations.
        const char *sum;
        // Expected in the two rows where calendar access is there, the folder and the source
        // disagree, and the stored state was an agreeing "3" with "YES". The texts differ by which
        // of the two is missing. With access refused there is no alert, although the sum falls
        // from "3" to "2" there too.
        const char *warning; // nullptr: no alert
        // What "isAccessToCalendar" holds afterwards: the verdict on all three states together,
        // not the bare system permission.
        const char *access;
        // True unless access was "YES" before and is "YES" again. The row with previous "NO" and
        // new "YES" is full as well, since the outbound push has to make up for the time without
        // access.
        bool full;
    } cases[] = {
        {true, true, 0, "3", "YES", "2",
         "To sync the app with the calendar, the system calendar needs a source titled “iCloud” while the cloud "
         "folder (QUILLMATE_CLOUD_DIR) is there, or the cloud folder must go.",
         "NO", true},
        {true, false, 2, "3", "YES", "2",
         "To sync the app with the calendar, the cloud folder (QUILLMATE_CLOUD_DIR) must be there while the "
         "system calendar has a source titled “iCloud”, or that source must go.",
         "NO", true},
        {true, true, 0, nullptr, nullptr, "2", nullptr, "NO", true}, // first activation ever: no warning
        {true, false, 2, "2", "NO", "2", nullptr, "NO", true},       // one disagreement to the other
        {true, true, 2, "2", "YES", "3", nullptr, "YES", false},
        {true, false, 0, "1", "YES", "1", nullptr, "YES", false},
        {true, false, 0, "2", "NO", "1", nullptr, "YES", true}, // access just regained
        {false, true, 2, "3", "YES", "2", nullptr, "NO", true},
        {false, false, 0, "0", "NO", "0", nullptr, "NO", true},
    };
    // Process-wide, so it is cleared again after the last row.
    QCoreApplication::setApplicationVersion(QStringLiteral("3.0"));
    int row = 0;
    for (const Case &c : cases) {
        // The trace shows the row's index, counted from 0.
        SCOPED_TRACE(row++);
        UserDefaults &d = UserDefaults::standard();
        // Null removes the key instead of leaving it alone: the row before has just stored its own
        // result, and the "first activation ever" row would otherwise see that one.
        c.previousSum ? d.setValue(QStringLiteral("sumStatuses"), QString::fromLatin1(c.previousSum))
                      : d.remove(QStringLiteral("sumStatuses"));
        c.previousAccess
            ? d.setValue(QStringLiteral("isAccessToCalendar"), QString::fromLatin1(c.previousAccess))
            : d.remove(QStringLiteral("isAccessToCalendar"));
        // The folder is settled before bridge(), which ends by taking the baseline of the sync
        // counts.
        cloud(c.C);
        bridge(c.A, c.sourceType);
        if (c.warning)
            alerts.answer(QStringLiteral("Continue"));
        // The alerts of earlier rows stay in the list, so a row is judged by the growth: one more
        // with a warning, none without.
        const int shownBefore = alerts.shown().size();
        delegate->applicationDidBecomeActive();
        EXPECT_EQ(d.stringForKey(QStringLiteral("sumStatuses")), QString::fromLatin1(c.sum));
        EXPECT_EQ(d.stringForKey(QStringLiteral("isAccessToCalendar")), QString::fromLatin1(c.access));
        if (c.warning) {
            ASSERT_EQ(alerts.shown().size(), shownBefore + 1);
            EXPECT_EQ(alerts.shown().last().message, QString::fromUtf8(c.warning));
        } else {
            EXPECT_EQ(alerts.shown().size(), shownBefore);
        }
        // An inbound pass runs in all rows, with access or without; the outbound count is what
        // sets a full sync apart.
        EXPECT_EQ(inbound(), 1);
        EXPECT_EQ(outbound(), c.full ? 1 : 0) << "the outbound push runs only in a full sync";
    }
    QCoreApplication::setApplicationVersion(QString());
}

// The first launch asks for calendar access. The grant comes without the
// app leaving the foreground, so nothing else would run the activation's
// checks again: the sync and the repeat rows would wait for the next switch.
TEST_F(AppDelegateTest, AccessGrantedAtTheFirstRequestTakesEffectWithoutAnotherActivation)
{
    // Both answers are tried, since a refusal must also end the request and leave the stored state
    // at "NO".
    struct Case {
        bool grants;
        const char *access; // "isAccessToCalendar" once the answer is in
    } cases[] = {{true, "YES"}, {false, "NO"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.grants);
        // The first case leaves its result behind; without the removal the second would start with
        // "YES".
        UserDefaults::standard().remove(QStringLiteral("isAccessToCalendar"));
        // Shared between the test and the factory below, so the app works on the very store whose
        // answer is set here.
        auto events = std::make_shared<InMemoryEventStore>();
        // An undecided authorization is what makes the launch ask; `requestGrants` then decides
        // the answer.
        events->authorization = CalendarAuthorization::NotDetermined;
        events->requestGrants = c.grants;
        // A local source and no iCloud one, so that a granted access meets no disagreement between
        // sources and cloud folder and can come out as "YES".
        events->sourceList << CalendarSource{QStringLiteral("local"), QStringLiteral("On This Computer"),
                                             CalendarSource::Kind::Local};
        // The factory must be in place before installSystemCalendar() a few lines down, so that
        // the installed calendar works on this test's store.
        CalendarEvent::setEventStoreFactory([events] { return events; });
        CalendarEvent::reset();
        CalendarEvent::installSystemCalendar();
        launch();
        // Before the answer is in, both cases read "NO". A later "YES" therefore comes from
        // handling the grant and not from the launch's own check.
        EXPECT_EQ(UserDefaults::standard().stringForKey(QStringLiteral("isAccessToCalendar")),
                  QStringLiteral("NO"));
        // The request is answered through the event loop, and "end" marks it as finished for a
        // grant and a refusal alike.
        EXPECT_TRUE(QTest::qWaitFor([] {
            return UserDefaults::standard().stringForKey(QStringLiteral("statusRequestAccessToCalendar")) ==
                   QLatin1String("end");
        }));
        // One more round of events, so that work queued by the answer has run before the result is
        // read.
        QCoreApplication::processEvents();
        EXPECT_EQ(UserDefaults::standard().stringForKey(QStringLiteral("isAccessToCalendar")),
                  QString::fromLatin1(c.access));
        EXPECT_EQ(CalendarEvent::hasAccesToCalendar(), c.grants);
        // Ends this run before the calendar behind it is exchanged. The factory lambda holds a
        // share of the event store, so clearing it lets go of that share.
        delegate.reset();
        CalendarEvent::setEventStoreFactory({});
        CalendarEvent::reset();
    }
}

TEST_F(AppDelegateTest, QuitWithoutChangesEndsAtOnce)
{
    launch();
    // The delegate asks for the end of the run by a signal and does not end the process itself, so
    // a test can count quits and go on.
    QSignalSpy quit(delegate.get(), &AppDelegate::quitRequested);
    EXPECT_TRUE(delegate->requestQuit());
    EXPECT_EQ(quit.count(), 1);
    EXPECT_TRUE(alerts.shown().isEmpty());
}

TEST_F(AppDelegateTest, QuitAfterAFailedSaveAsksAndCancelKeepsTheChanges)
{
    launch();
    // Comes after the launch, whose own saves have to work.
    makeSavesFail();
    QSignalSpy quit(delegate.get(), &AppDelegate::quitRequested);
    // The save's error first, then the question.
    alerts.answer(QStringLiteral("OK"));
    // Answers are used in the order they were queued: this one goes to the question, not to the
    // save's error. Swapped, the buttons would not match their alerts.
    alerts.answer(QStringLiteral("Cancel"));
    EXPECT_FALSE(delegate->requestQuit());
    EXPECT_EQ(quit.count(), 0);
    // Both alerts came up inside the one requestQuit() call above, the error at index 0 and the
    // question at index 1.
    ASSERT_EQ(alerts.shown().size(), 2);
    EXPECT_EQ(alerts.shown()[0].title, QStringLiteral("Your changes could not be saved"));
    EXPECT_TRUE(alerts.shown()[0].message.contains(QStringLiteral("refused")))
        << alerts.shown()[0].message.toStdString();
    EXPECT_EQ(alerts.shown()[0].buttons, (QStringList{"OK"}));
    EXPECT_EQ(alerts.shown()[1].title, QStringLiteral("Could not save changes while quitting. Quit anyway?"));
    EXPECT_EQ(
        alerts.shown()[1].message,
        QStringLiteral("Quitting now will lose any changes you have made since the last successful save"));
    EXPECT_EQ(alerts.shown()[1].buttons, (QStringList{"Quit anyway", "Cancel"}));
    // Cancelling must not throw the unsaved changes away; they are still there for another try.
    EXPECT_TRUE(store()->hasChanges());

    // A second try tells the same failure again before asking.
    alerts.answer(QStringLiteral("OK"));
    alerts.answer(QStringLiteral("Quit anyway"));
    EXPECT_TRUE(delegate->requestQuit());
    EXPECT_EQ(quit.count(), 1);
    // Two alerts from the refused quit and two from this one; index 2 is the error of the second
    // try.
    ASSERT_EQ(alerts.shown().size(), 4);
    EXPECT_EQ(alerts.shown()[2].title, QStringLiteral("Your changes could not be saved"));
}

// The quit road's states. A quit decided is never taken back: every later
// request asks for the end of the run again and shows nothing.
TEST_F(AppDelegateTest, QuitStateTable)
{
    // Three requests in a row on one delegate. The signal count runs 1, 2, 3, so each later
    // request passes the wish to end on again, while the state stays at Quitting after the first.
    launch();
    QSignalSpy quit(delegate.get(), &AppDelegate::quitRequested);
    EXPECT_EQ(delegate->quitState(), AppDelegate::QuitState::Running);
    struct Step {
        const char *what;
        bool answer;
        int quits;
    };
    const Step steps[] = {{"quit", true, 1}, {"quit while quitting", true, 2}, {"and once more", true, 3}};
    for (const Step &s : steps) {
        EXPECT_EQ(delegate->requestQuit(), s.answer) << s.what;
        EXPECT_EQ(quit.count(), s.quits) << s.what;
        EXPECT_EQ(delegate->quitState(), AppDelegate::QuitState::Quitting) << s.what;
    }
    EXPECT_TRUE(alerts.shown().isEmpty());
}

// Another request while the user is asked completes the quit: the alert is
// dismissed and the run ends.
TEST_F(AppDelegateTest, ASecondQuitWhileTheUserIsAskedCompletesIt)
{
    launch();
    makeSavesFail();
    QSignalSpy quit(delegate.get(), &AppDelegate::quitRequested);
    int asked = 0;
    bool second = false;
    // Runs inside the outer requestQuit(), while its alert is up, so the request made here is
    // nested in the first. The inner call decides the quit and returns true; the outer one then
    // finds it decided and returns true as well.
    Alert::setAnswerer([&](const AlertRequest &request) {
        ++asked;
        EXPECT_EQ(delegate->quitState(), AppDelegate::QuitState::Asking);
        second = delegate->requestQuit();
        // Escape alone would not agree to the quit. That the outer call still returns true shows
        // that the nested request decides, not this answer.
        return Alert::escapeAnswer(request);
    });
    EXPECT_TRUE(delegate->requestQuit());
    // The answerer refers to locals of this test, so it is taken out before they go.
    Alert::setAnswerer(nullptr);
    // A failed save normally brings two alerts, the error and then the question. The nested
    // request comes during the first of them, so the question is not put any more.
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(second);
    // Two requests, yet one signal: the nested and the outer call complete the same quit together.
    EXPECT_EQ(quit.count(), 1);
    EXPECT_EQ(delegate->quitState(), AppDelegate::QuitState::Quitting);
}

// SIGTERM and SIGINT take the quit road: the changes are saved first.
TEST_F(AppDelegateTest, TerminationSignalsSaveAndQuit)
{
    for (int number : {SIGTERM, SIGINT}) {
        // Each signal gets its own run, since a decided quit stays decided. The delegate goes
        // before the stores are closed, as its windows may still show their records.
        delegate.reset();
        StoreStacks::closeAll();
        launch();
        // Must be called before the signal is raised; by default SIGTERM and SIGINT end the
        // process, and the test run with it.
        delegate->listenForTermination();
        QSignalSpy quit(delegate.get(), &AppDelegate::quitRequested);
        // An unsaved record, so that the quit has something to write; its being saved shows that
        // the signal went the normal quit way.
        store()->create<EntityTask>()->setTitle(QStringLiteral("unsaved"));
        ASSERT_TRUE(store()->hasChanges());
        ::raise(number);
        // A signal does not quit on the spot: the request is picked up from the event loop, hence
        // the wait.
        EXPECT_TRUE(QTest::qWaitFor([&] { return quit.count() == 1; }, 2000)) << number;
        EXPECT_FALSE(store()->hasChanges()) << number;
        EXPECT_EQ(delegate->quitState(), AppDelegate::QuitState::Quitting) << number;
    }
}

// A refused quit leaves the app running as before: reopen shows the main
// window again and the next quit is asked afresh.
TEST_F(AppDelegateTest, ReopenAfterARefusedQuitShowsTheMainWindow)
{
    launch();
    // Held through close and reopen, so that the checks prove the same window comes back.
    MainWindowController *main = delegate->mainWindow();
    makeSavesFail();
    QSignalSpy quit(delegate.get(), &AppDelegate::quitRequested);
    // Each quit tells the failure, then asks.
    alerts.answer(QStringLiteral("OK"));
    alerts.answer(QStringLiteral("Cancel"));
    EXPECT_FALSE(delegate->requestQuit());
    // The state is back at Running, not left at Asking, which is what lets the second quit below
    // ask again.
    EXPECT_EQ(delegate->quitState(), AppDelegate::QuitState::Running);
    main->close();
    ASSERT_FALSE(main->isVisible());
    // A closed window counts as not visible, so the delegate is told that there are none and must
    // show the main window.
    EXPECT_TRUE(delegate->applicationShouldHandleReopen(delegate->hasVisibleWindows()));
    EXPECT_TRUE(main->isVisible());
    // The second way a window can be out of reach: minimized, it has to be restored and not merely
    // shown.
    main->showMinimized();
    EXPECT_TRUE(delegate->applicationShouldHandleReopen(delegate->hasVisibleWindows()));
    EXPECT_FALSE(main->isMinimized());
    alerts.answer(QStringLiteral("OK"));
    alerts.answer(QStringLiteral("Quit anyway"));
    EXPECT_TRUE(delegate->requestQuit());
    EXPECT_EQ(quit.count(), 1);
    // Two alerts for each of the two quits; the reopens in between add none.
    EXPECT_EQ(alerts.shown().size(), 4);
}

TEST_F(AppDelegateTest, ResignationReschedulesExactlyTheAlertsOfTasks)
{
    launch();
    taskWithAlert(QStringLiteral("One"), Clock::now().addDays(1));
    taskWithAlert(QStringLiteral("Two"), Clock::now().addDays(2));
    EntityTask *three = taskWithAlert(QStringLiteral("Three"), Clock::now().addDays(3));
    // Ten minutes after the first alert. A task with two alerts takes two notifications, which is
    // why "Three" is expected twice.
    three->setSecondAlert(Clock::now().addDays(3).addSecs(600));
    store()->create<EntityTask>()->setTitle(QStringLiteral("No alert"));
    ASSERT_TRUE(DBWorker::saveContext().ok());
    UserNotificationCenter &center = UserNotificationCenter::defaultUserNotificationCenter();
    // Belongs to no task. It must be gone after the resignation, which shows that the schedule is
    // rebuilt and not just added to.
    UserNotification stale;
    stale.subtitle = QStringLiteral("stale");
    stale.deliveryDate = Clock::now().addDays(5);
    center.scheduleNotification(stale);

    delegate->applicationDidResignActive();
    // A multiset keeps duplicates, so a missing second alert of "Three" would show; a plain set
    // would hide it.
    std::multiset<QString> titles;
    for (const UserNotification &n : center.scheduledNotifications()) {
        titles.insert(n.subtitle);
        // The notification carries its task's identifier, and a later click finds the task through
        // it. The identifier must lead to the task whose title is the subtitle.
        auto *task =
            DBWorker::getObjectFromId<EntityTask>(n.userInfo.value(QStringLiteral("TASK_ID_KEY")).toString());
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(task->title(), n.subtitle);
    }
    EXPECT_EQ(titles, (std::multiset<QString>{"One", "Two", "Three", "Three"}));

    // With calendar access the calendar's alarms stand in: nothing changes.
    bridge(true, 0);
    // No activation runs here, so the stored verdict that the resignation reads is set by hand.
    UserDefaults::standard().setValue(QStringLiteral("isAccessToCalendar"), QStringLiteral("YES"));
    // Empties the schedule, so that what is left afterwards is the one notification put in next.
    center.reset();
    UserNotification kept;
    kept.subtitle = QStringLiteral("kept");
    kept.deliveryDate = Clock::now().addDays(5);
    center.scheduleNotification(kept);
    delegate->applicationDidResignActive();
    ASSERT_EQ(center.scheduledNotifications().size(), 1);
    EXPECT_EQ(center.scheduledNotifications()[0].subtitle, QStringLiteral("kept"));
}

// The schedule of local notifications lives in the process: a launch fills
// it with the stored tasks' alerts once its window shows, so a user who starts
// the app and keeps it in front is reminded too (no resignation comes).
TEST_F(AppDelegateTest, ALaunchKeptActiveSchedulesTheRemindersOfTheStore)
{
    // Opens the store without launching, to write tasks that an earlier run would have left
    // behind.
    ASSERT_TRUE(StoreStacks::openActiveStore().ok());
    taskWithAlert(QStringLiteral("One"), Clock::now().addDays(1));
    EntityTask *two = taskWithAlert(QStringLiteral("Two"), Clock::now().addDays(2));
    two->setSecondAlert(Clock::now().addDays(2).addSecs(600));
    // A finished task and one whose alert has passed must both stay out of the schedule.
    taskWithAlert(QStringLiteral("Done"), Clock::now().addDays(1))->setStatus(TaskStatus::Done);
    taskWithAlert(QStringLiteral("Past"), Clock::now().addDays(-1));
    ASSERT_TRUE(DBWorker::saveContext().ok());
    StoreStacks::closeAll();
    UserNotificationCenter &center = UserNotificationCenter::defaultUserNotificationCenter();
    center.reset(); // a new process

    launch();
    // Not before the window has shown: they wait for its first paint.
    EXPECT_EQ(center.scheduledCount(), 0);
    // The reading of the calendars is waited out separately, so that its time does not eat into
    // the next wait.
    ASSERT_TRUE(QTest::qWaitFor([] { return !CalendarEvent::isReadingCalendars(); }, 5000));
    // The schedule is filled in steps, so a count above zero alone could be seen halfway; both
    // conditions together mean the work is complete.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return center.scheduledCount() > 0 && !TaskLocalNotifications::isReschedulingInSteps(); }, 5000));
    std::multiset<QString> titles;
    for (const UserNotification &n : center.scheduledNotifications())
        titles.insert(n.subtitle);
    // One for "One" and two for "Two", its alert and its second alert; "Done" and "Past" add
    // nothing.
    EXPECT_EQ(titles, (std::multiset<QString>{"One", "Two", "Two"}));
}

TEST_F(AppDelegateTest, AStoreSwitchLeavesTheNotificationsOfTheActiveStoresTasks)
{
    launch();
    taskWithAlert(QStringLiteral("Mine"), Clock::now().addDays(1));
    ASSERT_TRUE(DBWorker::saveContext().ok());
    // Schedules the user store's alert, so that there is something to replace when the store is
    // switched.
    delegate->applicationDidResignActive();
    UserNotificationCenter &center = UserNotificationCenter::defaultUserNotificationCenter();
    ASSERT_EQ(center.scheduledNotifications().size(), 1);

    // From here on store() is the sample store, so the next task goes there, while "Mine" stays in
    // the user's store.
    StoreStacks::switchTo(StoreStacks::Sample);
    taskWithAlert(QStringLiteral("Sample"), Clock::now().addDays(2));
    ASSERT_TRUE(DBWorker::saveContext().ok());
    // The alerts are set again in an event after the save or the switch; a
    // loaded machine may take longer than a fixed wait.
    const auto onlyAlertOf = [&](const QString &title) {
        return QTest::qWaitFor(
            [&] {
                const auto scheduled = center.scheduledNotifications();
                return scheduled.size() == 1 && scheduled[0].subtitle == title;
            },
            3000);
    };
    onlyAlertOf(QStringLiteral("Sample"));
    ASSERT_EQ(center.scheduledNotifications().size(), 1);
    EXPECT_EQ(center.scheduledNotifications()[0].subtitle, QStringLiteral("Sample"));

    // No save follows this switch, so the switch itself has to bring the user store's alert back.
    StoreStacks::switchTo(StoreStacks::User);
    onlyAlertOf(QStringLiteral("Mine"));
    ASSERT_EQ(center.scheduledNotifications().size(), 1);
    EXPECT_EQ(center.scheduledNotifications()[0].subtitle, QStringLiteral("Mine"));
}

TEST_F(AppDelegateTest, LauncherBadgeCountsStaleTasksAndHidesZero)
{
    launch();
    EXPECT_EQ(DockBadge::badgeLabel(), QString());
    auto *late = store()->create<EntityTask>();
    // An appointment is late as soon as its time has passed, here by one minute, while the to-do
    // below is an hour past its time and still not counted. The expected badge is therefore 1, not
    // 2.
    late->setType(TaskType::Appointment);
    late->setDueDate(Clock::now().addSecs(-60));
    auto *todo = store()->create<EntityTask>();
    todo->setType(TaskType::ToDo);
    todo->setDueDate(Clock::now().addSecs(-3600)); // due today: not yet late
    ASSERT_TRUE(DBWorker::saveContext().ok());     // the save updates the badge, after its event
    EXPECT_TRUE(QTest::qWaitFor([] { return DockBadge::badgeLabel() == QLatin1String("1"); }, 1000));
    // A finished task no longer counts; with none left the label becomes empty instead of showing
    // "0".
    late->setStatus(TaskStatus::Done);
    ASSERT_TRUE(DBWorker::saveContext().ok());
    EXPECT_TRUE(QTest::qWaitFor([] { return DockBadge::badgeLabel().isEmpty(); }, 1000));
}

// The launcher's count waits for the main window's first frame; it must
// still come, also for a window that is never painted.
TEST_F(AppDelegateTest, LauncherBadgeAtLaunchComesOnceTheWindowIsPaintedOrLater)
{
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "window hidden at once" : "window shown");
        launch(); // seeds the store
        delegate.reset();
        // Two overdue tasks, written while no delegate runs, so that the next launch finds them in
        // the store.
        for (int i = 0; i < 2; ++i) {
            auto *stale = store()->create<EntityTask>();
            stale->setType(TaskType::EmailCall);
            stale->setDueDate(Clock::now().addDays(-2));
        }
        ASSERT_TRUE(DBWorker::saveContext().ok());
        // Clears the label, so that a "2" already on it cannot satisfy the wait after the launch.
        DockBadge::setBadgeLabel(QString());

        launch();
        ASSERT_NE(delegate->mainWindow(), nullptr);
        if (hidden)
            delegate->mainWindow()->hide();
        EXPECT_TRUE(QTest::qWaitFor([] { return DockBadge::badgeLabel() == QLatin1String("2"); }, 3000));
        delegate.reset();
        // Walks a separate vector, so that deleting records does not disturb the sequence being
        // walked. With these tasks left in place, the second pass would count 4 and not 2.
        for (EntityTask *t : store()->all<EntityTask>().toVector())
            store()->deleteRecord(t);
        ASSERT_TRUE(DBWorker::saveContext().ok());
    }
}

TEST_F(AppDelegateTest, NotificationClickShowsOnlyALiveTask)
{
    launch();
    auto *task = store()->create<EntityTask>();
    task->setTitle(QStringLiteral("Call"));
    ASSERT_TRUE(DBWorker::saveContext().ok());
    // Collects the tasks that the delegate asks to be shown; a refused click leaves the list as it
    // was.
    std::vector<EntityTask *> shown;
    QObject owner;
    NotificationCenter::defaultCenter().observe(
        QStringLiteral("ClickTableSearch"), &owner,
        [&](const Notification &n) { shown.push_back(n.objectAs<EntityTask>()); });
    // A click on a delivered notification reaches the delegate.
    class Presenter : public UserNotificationPresenter
    {
    public:
        // Activates the notification the moment it is presented, which stands for a user's click.
        // The identifier passed back is what tells the center which one was clicked.
        void present(const UserNotification &n, std::function<void(const QString &)> activated) override
        {
            activated(n.identifier);
        }
    };
    UserNotificationCenter &center = UserNotificationCenter::defaultUserNotificationCenter();
    center.setPresenter(std::make_unique<Presenter>());
    // The alert must lie ahead for the task to yield a notification. Its copy is then dated to
    // now, so delivery need not wait a minute.
    task->setAlert(Clock::now().addSecs(60));
    for (UserNotification due : task->newLocalNotification()) {
        due.deliveryDate = Clock::now();
        center.scheduleNotification(due);
    }
    // The full path of a click: the center presents, the presenter activates, the delegate looks
    // up the task and posts "ClickTableSearch", and the observer records it.
    center.deliverDueNotifications();
    UserNotification n;
    // The identifier is taken while the task still exists, because this notification is used again
    // after the task has been deleted.
    n.userInfo.insert(QStringLiteral("TASK_ID_KEY"), DBWorker::getIdFromObject(task));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], task);

    // From here the delegate is called directly, with notifications that lead to no live task: one
    // without an identifier, one with an identifier nothing matches, and one whose task was
    // deleted.
    center.setPresenter(nullptr);
    delegate->didActivateNotification(UserNotification{});
    UserNotification garbage;
    garbage.userInfo.insert(QStringLiteral("TASK_ID_KEY"),
                            QStringLiteral("quillmate://nothing/EntityTask/p1"));
    delegate->didActivateNotification(garbage);
    store()->deleteRecord(task);
    delegate->didActivateNotification(n);
    // Still the one task from the real click; none of the three later notifications posted
    // anything.
    EXPECT_EQ(shown.size(), 1u);
}

TEST_F(AppDelegateTest, ClosingTheMainWindowKeepsRunningAndReopenShowsIt)
{
    launch();
    MainWindowController *main = delegate->mainWindow();
    QSignalSpy quit(delegate.get(), &AppDelegate::quitRequested);
    EXPECT_TRUE(delegate->hasVisibleWindows());
    main->close();
    EXPECT_FALSE(main->isVisible());
    // What makes a reopen necessary: the app runs on, with no window that the user could use.
    EXPECT_FALSE(delegate->hasVisibleWindows());
    EXPECT_EQ(delegate->mainWindow(), main) << "the controller is kept";
    EXPECT_EQ(quit.count(), 0);
    // Passing false stands for a user who opens the app again while it has no window on screen.
    EXPECT_TRUE(delegate->applicationShouldHandleReopen(false));
    EXPECT_TRUE(main->isVisible());
}

TEST_F(AppDelegateTest, StartPageOpensTheWelcomeWindowAndHidesTheMainWindow)
{
    launch();
    MainWindowController *main = delegate->mainWindow();
    // No factory is set yet, so there is nothing to change over to; closing the main window here
    // would leave the user without a window.
    main->openWelcomeWindow();
    EXPECT_TRUE(main->isVisible()) << "without a welcome window the main window stays";

    QWidget *welcome = nullptr;
    // The assignment inside the lambda keeps a pointer to the widget the delegate asked for, so
    // the test can check that this very widget is shown.
    AppDelegate::startWindowFactory = [&] { return welcome = new QWidget; };
    EXPECT_TRUE(main->startPageButton()->isEnabled());
    EXPECT_TRUE(main->startPageButton()->isVisibleTo(main));
    main->startPageButton()->click();
    // The factory is static and refers to a local variable, so it is cleared before the test
    // returns.
    AppDelegate::startWindowFactory = nullptr;
    ASSERT_NE(welcome, nullptr);
    EXPECT_TRUE(welcome->isVisible());
    EXPECT_FALSE(main->isVisible());
    // window() now gives the welcome window, so it follows the window on show and not the main
    // window as such.
    EXPECT_EQ(delegate->window(), welcome);
}

// SIGTERM while the "cannot open" alert is up quits without opening the
// store again, so no second alert stacks on the first.
TEST_F(AppDelegateTest, TerminationAtTheCannotOpenAlertEndsWithoutASecondAlert)
{
    QDir().mkpath(FileManager::appFolderURL());
    {
        // 8192 bytes of 'x' are no SQLite database, so opening the store fails. The inner block
        // closes the file, so its contents are on disk before the store is opened.
        QFile garbage(StoreStacks::userStorePath());
        ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
        garbage.write(QByteArray(8192, 'x'));
    }
    // As the app does: the refusal is shown in an alert.
    StoreHooks::storeOpenFailed = [](const StoreError &error) {
        Alert::run(QStringLiteral("Quillmate cannot open its data"), error.message);
    };
    // Built but not launched: the store is opened by the test itself further down, so that the
    // failure happens at a known point.
    delegate = std::make_unique<AppDelegate>();
    // Connected by hand to requestQuit(), so that SIGTERM works although the delegate has not been
    // launched.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, delegate.get(),
                     [this] { delegate->requestQuit(); });
    QSignalSpy quit(delegate.get(), &AppDelegate::quitRequested);
    QStringList shown;
    // Runs while the alert is up, inside the attempt to open the store. It raises the signal and
    // lets events run until the quit has been requested, then answers, so the quit happens in the
    // middle of the failed opening.
    Alert::setAnswerer([&](const AlertRequest &request) {
        shown << request.title;
        // The signal is raised at the first alert. A second one would merely be recorded, and the
        // comparison of titles below would fail.
        if (shown.size() == 1) {
            ::raise(SIGTERM);
            (void)QTest::qWaitFor([&] { return quit.count() > 0; }, 2000);
        }
        return int(Alert::FirstButton);
    });
    // Sets everything off: the store is opened, fails, calls the hook, and the hook shows the
    // alert. Null is returned after the quit has already been requested.
    EXPECT_EQ(StoreStacks::managedObjectContext(), nullptr);
    EXPECT_EQ(shown, QStringList{"Quillmate cannot open its data"});
    EXPECT_EQ(quit.count(), 1);
    // The unreadable file must be left exactly as it was; neither the failure nor the quit may
    // replace the user's data.
    QFile file(StoreStacks::userStorePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray(8192, 'x'));
    // The answerer holds references to locals of this test and must not outlive them.
    Alert::setAnswerer(nullptr);
}

// What File > Save and quit do to the edits of the record panels, which
// live in each panel's copy and not in the store.
class PanelEditsTest : public ShellFixture
{
protected:
    // Launches the app and then opens a separate window, `area`, to hold the panels. It is shown
    // because the tests need panels that are visible and can take the keyboard focus. The KeySave
    // observer counts how often File > Save announces itself.
    void SetUp() override
    {
        ShellFixture::SetUp();
        AppWiring::installStoreHooks();
        delegate = std::make_unique<AppDelegate>();
        delegate->launch();
        area.resize(900, 800);
        area.show();
        NotificationCenter::defaultCenter().observe(QStringLiteral("KeySave"), &area,
                                                    [this](const Notification &) { ++keySaves; });
    }
    void TearDown() override
    {
        // The panel works on a record of the store, so it goes before the delegate and the
        // fixture's store. Its guarded pointer is null if a test has already removed it, and
        // deleting null does nothing.
        delete panel.data();
        delegate.reset();
        ShellFixture::TearDown();
    }

    // One kind of panel: its record, the panel over it, its name field and
    // the stored name.
    struct Kind {
        // Names the kind in the trace of a failing case.
        const char *name;
        // Creates the record without saving it, with the name "Anna" in all kinds, so that tests
        // can compare against one stored value.
        std::function<Record *(ObjectStore *)> make;
        // Casts the record to the type that `make` of the same kind created; functions of
        // different kinds must not be mixed.
        std::function<RecordPanel *(Record *, QWidget *)> open;
        // The text as typed in the panel, which may differ from `stored` until Done has run.
        std::function<QPlainTextEdit *(RecordPanel *)> field;
        // The name in the record itself; comparing it with the field tells whether an edit has
        // reached the store's object.
        std::function<QString(Record *)> stored;
    };
    // The kinds whose panels share the plain name field. The order counts: tests take the note as
    // index 2.
    static std::vector<Kind> cardKinds()
    {
        return {
            {"contact",
             [](ObjectStore *s) -> Record * {
                 auto *c = s->create<EntityContacts>();
                 c->setFirstName(QStringLiteral("Anna"));
                 return c;
             },
             [](Record *r, QWidget *parent) -> RecordPanel * {
                 return new DetailContactViewController(static_cast<EntityContacts *>(r),
                                                        PanelPlacement::Embedded, parent);
             },
             [](RecordPanel *p) {
                 return static_cast<DetailContactViewController *>(p)->textFieldFirstName();
             },
             [](Record *r) { return static_cast<EntityContacts *>(r)->firstName(); }},
            {"company",
             [](ObjectStore *s) -> Record * {
                 auto *c = s->create<EntityCompany>();
                 c->setTitle(QStringLiteral("Anna"));
                 return c;
             },
             [](Record *r, QWidget *parent) -> RecordPanel * {
                 return new CompanyDetailViewController(static_cast<EntityCompany *>(r),
                                                        PanelPlacement::Embedded, parent);
             },
             [](RecordPanel *p) { return static_cast<CompanyDetailViewController *>(p)->textFieldName(); },
             [](Record *r) { return static_cast<EntityCompany *>(r)->title(); }},
            {"note",
             [](ObjectStore *s) -> Record * {
                 auto *n = s->create<EntityNote>();
                 n->setTitle(QStringLiteral("Anna"));
                 n->setCreationDate(Clock::now());
                 return n;
             },
             [](Record *r, QWidget *parent) -> RecordPanel * {
                 return new DetailNonteViewController(static_cast<EntityNote *>(r), PanelPlacement::Embedded,
                                                      parent);
             },
             [](RecordPanel *p) { return static_cast<DetailNonteViewController *>(p)->textFieldTitle(); },
             [](Record *r) { return static_cast<EntityNote *>(r)->title(); }},
        };
    }

    // The card kinds, then the project and task panels.
    static std::vector<Kind> allKinds()
    {
        // Appends to the card kinds, so their indices stay as they are and the project becomes 3
        // and the task 4. Tests pick the task as index 4, so a new kind belongs at the end.
        std::vector<Kind> kinds = cardKinds();
        kinds.push_back(
            {"project",
             [](ObjectStore *s) -> Record * {
                 auto *p = s->create<EntityProject>();
                 p->setTitle(QStringLiteral("Anna"));
                 p->setStatus(TaskStatus::Open);
                 p->setPriority(TaskPriority::None);
                 return p;
             },
             [](Record *r, QWidget *parent) -> RecordPanel * {
                 return new ProjectDetailViewController(static_cast<EntityProject *>(r),
                                                        PanelPlacement::Embedded, parent);
             },
             [](RecordPanel *p) { return static_cast<ProjectDetailViewController *>(p)->textFieldTitle(); },
             [](Record *r) { return static_cast<EntityProject *>(r)->title(); }});
        kinds.push_back(
            {"task",
             [](ObjectStore *s) -> Record * {
                 auto *t = s->create<EntityTask>();
                 t->setTitle(QStringLiteral("Anna"));
                 return t;
             },
             [](Record *r, QWidget *parent) -> RecordPanel * {
                 // The task panel takes no placement, unlike the other four.
                 return new TaskDetailViewController(static_cast<EntityTask *>(r), parent);
             },
             [](RecordPanel *p) { return static_cast<TaskDetailViewController *>(p)->textFieldTitle(); },
             [](Record *r) { return static_cast<EntityTask *>(r)->title(); }});
        return kinds;
    }

    // The record stored, its panel shown and put into edit mode, the name
    // typed.
    Record *editing(const Kind &kind, const QString &typed)
    {
        // The record is saved before its panel opens, so the store has no changes of its own
        // afterwards. A change seen later comes from the edit.
        Record *record = kind.make(store());
        EXPECT_TRUE(store()->save().ok());
        // One panel at a time: a second one left in edit mode would take part in the next save or
        // quit.
        delete panel.data();
        panel = kind.open(record, &area);
        panel->setGeometry(0, 0, 600, 780);
        panel->show();
        // The same button starts the edit and, pressed again, acts as Done.
        panel->clickButtonEdit();
        EXPECT_TRUE(panel->editing());
        // Goes into the panel's field alone. With "Berta" typed, the field reads "Berta" while the
        // record still reads "Anna".
        kind.field(panel)->setPlainText(typed);
        return record;
    }
    // A quit asked for is cancelled with the panel still editing, after
    // that many alerts.
    void expectQuitCancelled(qsizetype alertCount)
    {
        // An ASSERT ends this helper and not the calling test, so the caller's later checks still
        // run.
        ASSERT_TRUE(panel->editing());
        QSignalSpy quit(delegate.get(), &AppDelegate::quitRequested);
        EXPECT_FALSE(delegate->requestQuit());
        EXPECT_EQ(quit.count(), 0);
        EXPECT_EQ(delegate->quitState(), AppDelegate::QuitState::Running);
        EXPECT_TRUE(panel->editing());
        // The total since the test began, not the alerts of this call: two cancelled quits with
        // one alert each are checked with 1 and then 2.
        EXPECT_EQ(alerts.shown().size(), alertCount);
    }
    void fileSave()
    {
        // Uses the real menu action, so the save takes the same way as one chosen by the user.
        MenuFile menu;
        menu.itemSave->trigger();
    }

    std::unique_ptr<AppDelegate> delegate;
    // The parent of the panels opened by editing(), in a window apart from the delegate's main
    // window.
    QWidget area;
    // A guarded pointer, because a panel can be destroyed by its parent or by a change of list;
    // tests read null as "the panel is gone".
    QPointer<RecordPanel> panel;
    int keySaves = 0;
};

TEST_F(PanelEditsTest, FileSaveRunsDoneInAnEditingPanel)
{
    for (const Kind &kind : cardKinds()) {
        SCOPED_TRACE(kind.name);
        // Nothing typed yet: nothing to save.
        Record *record = editing(kind, QStringLiteral("Anna"));
        // Typing the stored name again is no change, so the store must stay without any.
        kind.field(panel)->setPlainText(QStringLiteral("Anna"));
        ASSERT_FALSE(store()->hasChanges());
        // Counts afresh for each kind, as the observer lives as long as the fixture.
        keySaves = 0;

        kind.field(panel)->setPlainText(QStringLiteral("Berta"));
        // The store has nothing to save, the panel has: Save is enabled.
        EXPECT_FALSE(store()->hasChanges());
        // The store alone would leave Save disabled; the menu state must take the editing panel's
        // typed text into account.
        EXPECT_TRUE(MenuValidation::validate(MenuCommand::Save, MenuValidation::currentState()));
        fileSave();
        // One command, one announcement: running Done must not set off a further save command.
        EXPECT_EQ(keySaves, 1);
        EXPECT_FALSE(panel->editing());
        EXPECT_EQ(panel->buttonEdit()->text(), QStringLiteral("Edit"));
        EXPECT_EQ(kind.stored(record), QStringLiteral("Berta"));
        EXPECT_FALSE(store()->hasChanges());
        // With the edit stored and the panel back in preview, there is nothing left to save.
        EXPECT_FALSE(MenuValidation::validate(MenuCommand::Save, MenuValidation::currentState()));
    }
    EXPECT_TRUE(alerts.shown().isEmpty());
}

TEST_F(PanelEditsTest, FileSaveWithARefusedDoneKeepsEditing)
{
    // The note's Done refuses when its save fails: it says so, stays in edit
    // mode with the typed title, and the note keeps its stored title.
    const Kind note = cardKinds()[2];
    Record *record = editing(note, QStringLiteral("Berta"));
    // After editing(), which has to save the record itself.
    makeSavesFail();
    alerts.answer(QStringLiteral("OK"));
    fileSave();
    // The command was announced even though Done refused, so a KeySave alone does not mean that
    // the edit was stored.
    EXPECT_EQ(keySaves, 1);
    EXPECT_FALSE(alerts.shown().isEmpty());
    EXPECT_TRUE(panel->editing());
    EXPECT_EQ(note.field(panel)->toPlainText(), QStringLiteral("Berta"));
    EXPECT_EQ(note.stored(record), QStringLiteral("Anna"));
}

TEST_F(PanelEditsTest, QuitRunsDoneInAnEditingPanelFirst)
{
    for (const Kind &kind : cardKinds()) {
        SCOPED_TRACE(kind.name);
        // The panel lies in `area`, outside the main window, and the quit must still find it and
        // run its Done.
        Record *record = editing(kind, QStringLiteral("Berta"));
        QSignalSpy quit(delegate.get(), &AppDelegate::quitRequested);
        EXPECT_TRUE(delegate->requestQuit());
        EXPECT_EQ(quit.count(), 1);
        EXPECT_EQ(kind.stored(record), QStringLiteral("Berta"));
        // Done wrote the edit before the run ended, so the quit had no question to ask.
        EXPECT_FALSE(store()->hasChanges());
        // The next case quits on a fresh run.
        delete panel.data();
        delegate.reset();
        delegate = std::make_unique<AppDelegate>();
        delegate->launch();
    }
    EXPECT_TRUE(alerts.shown().isEmpty());
}

TEST_F(PanelEditsTest, ARefusedDoneCancelsTheQuit)
{
    // A note whose save fails refuses its Done with the save's alert.
    editing(cardKinds()[2], QStringLiteral("Berta"));
    // Switched on once the note is stored, so the first save to fail is the one Done makes.
    makeSavesFail();
    alerts.answer(QStringLiteral("OK"));
    expectQuitCancelled(1);
}

TEST_F(PanelEditsTest, ARefusedDoneThatToldNothingIsToldByTheQuit)
{
    // The store tells a run of failed saves once: the second quit's Done
    // refuses without a word of its own, and the quit says so.
    editing(cardKinds()[2], QStringLiteral("Berta"));
    makeSavesFail();
    alerts.answer(QStringLiteral("OK"));
    // The first refusal: the failed save shows its own alert and the quit adds none.
    expectQuitCancelled(1);
    alerts.answer(QStringLiteral("OK"));
    // The total is now 2. The failed save stays silent this time, so the one new alert is the
    // quit's own, and without it the quit would stop for no visible reason.
    expectQuitCancelled(2);
    EXPECT_EQ(alerts.shown()[1].title, QStringLiteral("The edit could not be saved"));
}

TEST_F(PanelEditsTest, ATaskWithoutTitleCancelsTheQuitWithAnAlertNamingIt)
{
    // A task's Done refuses an empty title and only gives the title field
    // the keys: the quit names what is missing, the field keeps the keys.
    auto *task = store()->create<EntityTask>();
    // A stored title, so that the empty field differs from it and the last check can prove that
    // the record was left alone.
    task->setTitle(QStringLiteral("Call Anna"));
    ASSERT_TRUE(store()->save().ok());
    auto *taskPanel = new TaskDetailViewController(task, &area);
    // Hands the panel to the fixture, for expectQuitCancelled() and for the removal in TearDown;
    // the typed pointer stays for the task panel's own functions.
    panel = taskPanel;
    taskPanel->setGeometry(0, 0, 600, 780);
    taskPanel->show();
    taskPanel->clickButtonEdit();
    taskPanel->textFieldTitle()->setPlainText(QString());
    alerts.answer(QStringLiteral("OK"));
    expectQuitCancelled(1);
    EXPECT_EQ(alerts.shown()[0].title, QStringLiteral("The task needs a title"));
    EXPECT_EQ(alerts.shown()[0].buttons, QStringList{"OK"});
    // The alert must not take the focus away for good: the title field has it again, ready for
    // typing.
    EXPECT_EQ(taskPanel->focusWidget(), taskPanel->textFieldTitle());
    EXPECT_EQ(task->title(), QStringLiteral("Call Anna"));
}

TEST_F(PanelEditsTest, DoneWhileTheStoreFileIsGoneWritesTheEditToANewFileAtOnce)
{
    // The store file (and its log) removed while a panel edits: Done's
    // save writes everything, the edit too, to a new store file at once and
    // says so; the quit then asks nothing. Done before the quit, or the
    // quit's own.
    for (const bool doneFirst : {true, false}) {
        for (const Kind &kind : allKinds()) {
            SCOPED_TRACE(std::string(kind.name) + (doneFirst ? ", Done first" : ", Done at quit"));
            // Every case starts from an empty app folder. Panel, delegate and stores go in this
            // order before the folder is removed, so that nothing still works on the files.
            delete panel.data();
            delegate.reset();
            StoreStacks::closeAll();
            QDir(FileManager::appFolderURL()).removeRecursively();
            delegate = std::make_unique<AppDelegate>();
            ASSERT_TRUE(delegate->launch());
            Record *record = editing(kind, QStringLiteral("Anna B"));
            // Kept as text, because the record pointer dies with the store when it is closed; the
            // identifier finds the record again in the new file.
            const QString id = record->identifier();
            const QString path = store()->path();
            // SQLite keeps recent writes in "-wal" and its index in "-shm" beside the database.
            // All three go, so nothing on disk is left to recover from.
            for (const char *suffix : {"", "-wal", "-shm"})
                QFile::remove(path + QLatin1String(suffix));
            ASSERT_FALSE(QFileInfo::exists(path));

            const qsizetype shown = alerts.shown().size();
            // One answer for either order, since the new file is announced once, by the save that
            // writes it.
            alerts.answer(QStringLiteral("OK"));
            // Done by hand: the edit is stored and the file is there again before the quit.
            // Otherwise the panel is still editing at the quit, which runs Done itself.
            if (doneFirst) {
                panel->clickButtonEdit();
                EXPECT_FALSE(panel->editing());
                EXPECT_EQ(alerts.shown().size(), shown + 1);
                EXPECT_EQ(kind.stored(record), QStringLiteral("Anna B"));
                EXPECT_FALSE(store()->hasChanges());
                EXPECT_TRUE(QFileInfo::exists(path));
            }
            QSignalSpy quit(delegate.get(), &AppDelegate::quitRequested);
            EXPECT_TRUE(delegate->requestQuit());
            EXPECT_EQ(quit.count(), 1);
            // The same total in both orders. After an earlier Done the quit adds no alert; without
            // it, the one alert comes from the Done that the quit runs.
            ASSERT_EQ(alerts.shown().size(), shown + 1);
            EXPECT_EQ(alerts.shown()[shown].title, QStringLiteral("A new store file was written"));

            // The next launch reads the edit from the new file.
            delete panel.data();
            delegate.reset();
            StoreStacks::closeAll();
            // The stores were closed, so this opens the store from the new file instead of
            // answering from memory.
            ASSERT_NE(store(), nullptr);
            Record *again = store()->recordForIdentifier(id);
            ASSERT_NE(again, nullptr);
            EXPECT_EQ(kind.stored(again), QStringLiteral("Anna B"));
        }
    }
    // Every queued answer was used, so no expected alert failed to appear.
    EXPECT_EQ(alerts.pending(), 0);
}

TEST_F(PanelEditsTest, EscapeLeavesAnEditingPanelAsCancelDoes)
{
    for (const Kind &kind : cardKinds()) {
        SCOPED_TRACE(kind.name);
        Record *record = editing(kind, QStringLiteral("Berta"));
        QPlainTextEdit *field = kind.field(panel);
        // Escape is sent to the name field, where a user's cursor would be, and has to take effect
        // on the panel around it.
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Escape);
        EXPECT_FALSE(panel->editing());
        EXPECT_FALSE(panel->hasUnsavedEdits());
        // The typed "Berta" is dropped from the field too, so a later edit starts from the stored
        // name.
        EXPECT_EQ(field->toPlainText(), QStringLiteral("Anna"));
        EXPECT_EQ(kind.stored(record), QStringLiteral("Anna"));
        EXPECT_FALSE(store()->hasChanges());
        // In preview Escape does nothing.
        QTest::keyClick(panel, Qt::Key_Escape);
        EXPECT_FALSE(panel->editing());
    }
}

// A switch of stores counts the now active store's stale tasks at once,
// back to the user's store as well as to the sample (no save needed).
TEST_F(AppDelegateTest, LauncherBadgeFollowsAStoreSwitchAtOnce)
{
    // One late task in the user's store and two in the sample give the labels "1" and "2", so the
    // badge tells which store was counted.
    launch();
    auto *late = store()->create<EntityTask>();
    late->setType(TaskType::Appointment);
    late->setDueDate(Clock::now().addSecs(-60));
    ASSERT_TRUE(DBWorker::saveContext().ok());
    ASSERT_TRUE(QTest::qWaitFor([] { return DockBadge::badgeLabel() == QLatin1String("1"); }, 1000));

    StoreStacks::switchTo(StoreStacks::Sample);
    for (int i = 0; i < 2; ++i) {
        auto *t = store()->create<EntityTask>();
        t->setType(TaskType::EmailCall);
        t->setDueDate(Clock::now().addDays(-2));
    }
    ASSERT_TRUE(DBWorker::saveContext().ok());
    ASSERT_TRUE(QTest::qWaitFor([] { return DockBadge::badgeLabel() == QLatin1String("2"); }, 1000));

    // No save between the two switches below, so the new count can come from the switch alone.
    StoreStacks::switchTo(StoreStacks::User);
    EXPECT_TRUE(QTest::qWaitFor([] { return DockBadge::badgeLabel() == QLatin1String("1"); }, 1000));
    StoreStacks::switchTo(StoreStacks::Sample);
    EXPECT_TRUE(QTest::qWaitFor([] { return DockBadge::badgeLabel() == QLatin1String("2"); }, 1000));
}

// The edits of a panel in the main window when something other than its own
// Cancel or Escape closes it: the window's close button, the "Start page"
// button (which closes the window), another row of the sidebar. Done runs
// first; a refusal keeps the panel, the list and the window as they were.
class PanelEditsAtCloseTest : public PanelEditsTest
{
protected:
    // Adds simple lists for three sidebar rows and a welcome window to the launched app, then
    // brings the main window up with Home.
    void SetUp() override
    {
        PanelEditsTest::SetUp();
        // Plain lists are enough, as the tests are about panels in them. The group argument is
        // ignored, so the list of a group is the same plain one under the title "People".
        for (const char *title : {"Home", "Today", "People"})
            ListRegistry::registerList(QString::fromLatin1(title), [](QWidget *parent, EntityContactGroup *) {
                return new TabsViewController(parent);
            });
        // Remembers the widget in `welcome`, so the tests can tell the "Start page" way from the
        // plain close button.
        AppDelegate::startWindowFactory = [this] { return welcome = new QWidget; };
        main = delegate->mainWindow();
        ASSERT_TRUE(main);
        showHome();
    }
    void TearDown() override
    {
        // The static factory refers to this fixture, so it goes before anything is taken down.
        AppDelegate::startWindowFactory = nullptr;
        // Panel and delegate are removed before the welcome window; the base class repeats both
        // steps, which then find null and do nothing.
        delete panel.data();
        delegate.reset();
        delete welcome.data();
        PanelEditsTest::TearDown();
    }

    // The main window on show with the Home list, and no welcome window.
    void showHome()
    {
        // The "Start page" way leaves the welcome window open. It is hidden so that the next case
        // does not take it for its own.
        if (welcome)
            welcome->hide();
        // Shows the main window again after a case that closed it, so each case starts from the
        // same state.
        delegate->startMainWindow();
        ASSERT_TRUE(main->selectSidebarItem({QStringLiteral("Home")}));
        ASSERT_EQ(main->listTitle(), QStringLiteral("Home"));
    }

    // Where the panel is: inside the list on show (its own pane) or pushed
    // over it on the detail stack.
    enum class Placement { InList, OnStack };

    // The record stored, its panel shown in the main window, in edit mode
    // with `typed` in its name field.
    Record *editingInMain(const Kind &kind, Placement placement, const std::optional<QString> &typed)
    {
        Record *record = kind.make(store());
        EXPECT_TRUE(store()->save().ok());
        delete panel.data();
        // The list on show becomes the panel's parent, which ties the panel's life to the list:
        // another sidebar row replaces the list and takes the panel along.
        TabsViewController *list = main->listOnShow();
        panel = kind.open(record, list);
        if (placement == Placement::OnStack) {
            // Pushed over the list as a detail; in the other placement the panel lies directly in
            // the list and is given its size by hand.
            main->detailStack().showDetail(panel, list);
        } else {
            panel->setGeometry(0, 0, 600, 700);
            panel->show();
        }
        panel->clickButtonEdit();
        EXPECT_TRUE(panel->editing());
        // No value leaves the field untouched, while an empty string clears it. The latter is how
        // a task without a title is made.
        if (typed)
            kind.field(panel)->setPlainText(*typed);
        return record;
    }

    // The ways a panel is closed from outside: what they do, and the list
    // shown afterwards while the window stays (none when it closes).
    struct Way {
        const char *name;
        std::function<void(MainWindowController *)> close;
        // Null for the ways that close the window. It also tells whether the panel survives: it
        // stays with a closed window and goes with a replaced list.
        const char *listAfter;
    };
    // Two ways close the window and two change the list. They go through the real buttons and the
    // sidebar selection, so the check for unsaved edits is met where a user meets it.
    static std::vector<Way> ways()
    {
        return {
            {"close button",
             [](MainWindowController *w) { w->standartWindowButtonsView()->closeButton()->click(); },
             nullptr},
            {"Start page", [](MainWindowController *w) { w->startPageButton()->click(); }, nullptr},
            {"Today", [](MainWindowController *w) { w->selectSidebarItem({QStringLiteral("Today")}); },
             "Today"},
            {"People", [](MainWindowController *w) { w->selectSidebarItem({QStringLiteral("People")}); },
             "People"},
        };
    }
    // The way done: the window closed (the welcome window shown for the
    // Start page), or the list it asked for on show.
    void expectClosedBy(const Way &way)
    {
        if (way.listAfter) {
            EXPECT_TRUE(main->isVisible());
            EXPECT_EQ(main->listTitle(), QString::fromLatin1(way.listAfter));
        } else {
            EXPECT_FALSE(main->isVisible());
            // Compares the text of the names, not their addresses. The welcome window must be
            // visible after "Start page" and must not be after the close button; while none has
            // been made yet, the left side is false.
            EXPECT_EQ(welcome && welcome->isVisible(), way.name == std::string("Start page"));
        }
    }

    MainWindowController *main = nullptr;
    // Null until "Start page" is used for the first time; the checks treat null as not visible.
    QPointer<QWidget> welcome;
};

TEST_F(PanelEditsAtCloseTest, DoneRunsInAnEditingPanelBeforeItIsClosedFromOutside)
{
    for (const Way &way : ways()) {
        for (const Placement placement : {Placement::InList, Placement::OnStack}) {
            for (const Kind &kind : allKinds()) {
                SCOPED_TRACE(std::string(way.name) + ", " + kind.name +
                             (placement == Placement::InList ? ", in the list" : ", on the stack"));
                // Also undoes what the case before did, since that one closed the window or left
                // another list on show.
                showHome();
                Record *record = editingInMain(kind, placement, QStringLiteral("Anna typed"));
                way.close(main);
                expectClosedBy(way);
                // The record outlives its panel, so it can be read even where the list has taken
                // the panel with it.
                EXPECT_EQ(kind.stored(record), QStringLiteral("Anna typed"));
                EXPECT_FALSE(store()->hasChanges());
                // A closed window keeps its panels, now showing the record.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                // Deferred deletions have been carried out by now, so the pointer tells the truth:
                // null after "Today" and "People", still set after the two ways that close the
                // window.
                EXPECT_EQ(bool(panel), !way.listAfter);
                if (panel)
                    EXPECT_FALSE(panel->editing());
            }
        }
    }
    EXPECT_TRUE(alerts.shown().isEmpty());
}

TEST_F(PanelEditsAtCloseTest, ARefusedDoneKeepsThePanelTheListAndTheWindow)
{
    // A task without a title, told by the close; a note whose save fails,
    // told by its Done.
    const std::vector<Kind> kinds = allKinds();
    // Two reasons for Done to refuse: invalid input, for which the close shows the alert, and a
    // failed save, which shows its own.
    const struct {
        const char *name;
        // A reference into `kinds`, which is const and lives until the end of the test, so the
        // element stays in place.
        const Kind &kind;
        QString typed;
        bool failingSaves;
        // The expected title, or null where the count of alerts is checked without the text.
        const char *told;
    } refusals[] = {
        {"task without title", kinds[4], QString(), false, "The task needs a title"},
        {"note not saved", kinds[2], QStringLiteral("Anna typed"), true, nullptr},
    };
    for (const Way &way : ways()) {
        for (const auto &refusal : refusals) {
            SCOPED_TRACE(std::string(way.name) + ", " + refusal.name);
            showHome();
            Record *record = editingInMain(refusal.kind, Placement::OnStack, refusal.typed);
            // Set after editingInMain(), which saves the new record and needs that save to work.
            if (refusal.failingSaves)
                makeSavesFail();
            const qsizetype shown = alerts.shown().size();
            alerts.answer(QStringLiteral("OK"));
            way.close(main);

            // One alert per refused close: the user is told, but not twice.
            ASSERT_EQ(alerts.shown().size(), shown + 1);
            if (refusal.told)
                EXPECT_EQ(alerts.shown()[shown].title, QString::fromLatin1(refusal.told));
            EXPECT_TRUE(main->isVisible());
            EXPECT_FALSE(welcome && welcome->isVisible());
            EXPECT_EQ(main->listTitle(), QStringLiteral("Home"));
            // The row the user asked for must not stay selected. Both the controller's item and
            // the selection in the tree have to be back at Home, or the sidebar would name a list
            // that is not shown.
            EXPECT_EQ(main->selectItem().title, QStringLiteral("Home"));
            const QList<QTreeWidgetItem *> selected = main->outlineViewListItem()->selectedItems();
            ASSERT_EQ(selected.size(), 1);
            EXPECT_EQ(OutlineViewExtended::sidebarItem(selected.first()).title, QStringLiteral("Home"));
            // Carries out pending deletions, so a panel already marked for deletion would be gone
            // by the next check and could not pass as kept.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_TRUE(panel);
            EXPECT_TRUE(panel->editing());
            EXPECT_EQ(main->detailStack().detailViewControllersArray(), std::vector<DetailPanel *>{panel});
            // The field keeps what was typed and the record keeps "Anna": a refusal neither stores
            // nor discards the edit.
            EXPECT_EQ(refusal.kind.field(panel)->toPlainText(), refusal.typed);
            EXPECT_EQ(refusal.kind.stored(record), QStringLiteral("Anna"));

            // Left as it was, the panel closes as any other.
            panel->cancelEditing();
            // Saves were made to fail by a temporary trigger on the open connection, and the
            // stores stay open across the cases, so the trigger is dropped by hand.
            if (refusal.failingSaves) {
                // Saves work again for the later cases.
                ASSERT_EQ(sqlite3_exec(ObjectStoreTestAccess::handle(*store()), "DROP TRIGGER temp.refuse",
                                       nullptr, nullptr, nullptr),
                          SQLITE_OK);
                // Writes what the failed save left over. Otherwise the store would still have
                // changes when the next case starts.
                ASSERT_TRUE(store()->save().ok());
            }
            // The same way again, now with the edit cancelled, must go through, which shows that
            // the refusal left nothing blocked.
            way.close(main);
            expectClosedBy(way);
        }
    }
    EXPECT_EQ(alerts.pending(), 0);
}

TEST_F(PanelEditsAtCloseTest, PanelsWithNothingTypedCloseWithoutAWord)
{
    for (const Way &way : ways()) {
        for (const bool editing : {false, true}) {
            SCOPED_TRACE(std::string(way.name) + (editing ? ", editing" : ", in preview"));
            showHome();
            const Kind kind = allKinds()[0];
            // Without a typed value the panel is in edit mode with its fields as loaded, the case
            // where a needless question would be most annoying.
            Record *record = editingInMain(kind, Placement::OnStack, std::nullopt);
            // Brings the panel back to preview, so both states are covered by the same opening
            // steps.
            if (!editing)
                panel->cancelEditing();
            way.close(main);
            expectClosedBy(way);
            EXPECT_EQ(kind.stored(record), QStringLiteral("Anna"));
            // Done on an untouched panel must not mark the store as changed either.
            EXPECT_FALSE(store()->hasChanges());
        }
    }
    EXPECT_TRUE(alerts.shown().isEmpty());
}

TEST_F(PanelEditsAtCloseTest, DeletingTheGroupOnShowRunsDoneFirst)
{
    // The people list of a group goes with the group: a refused Done keeps
    // the group, the list and the panel.
    auto *group = store()->create<EntityContactGroup>();
    group->setTitle(QStringLiteral("Friends"));
    ASSERT_TRUE(store()->save().ok());
    // The group was made after the window was built, so the sidebar's model and its tree are
    // refreshed before the row can be selected.
    main->loadContactsGroup();
    main->outlineViewListItem()->reload(main->sidebarModel());
    // A group's row is found by the group, with an empty title, unlike the fixed rows that are
    // found by their title.
    ASSERT_TRUE(main->selectSidebarItem({QString(), group}));
    ASSERT_EQ(main->listTitle(), QStringLiteral("People"));
    QTreeWidgetItem *row = main->outlineViewListItem()->itemFor({QString(), group});
    ASSERT_TRUE(row);

    const Kind task = allKinds()[4];
    // The empty title makes Done refuse, so the deletion must be given up although the user
    // confirms it.
    Record *record = editingInMain(task, Placement::OnStack, QString());
    // Two alerts come in turn: "Delete" confirms the removal, then "OK" closes the one that tells
    // of the missing title.
    alerts.answer(QStringLiteral("Delete"));
    alerts.answer(QStringLiteral("OK"));
    main->outlineViewDidRemoveRow(row);
    EXPECT_FALSE(group->isDeleted());
    EXPECT_EQ(main->listTitle(), QStringLiteral("People"));
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->editing());

    // With a title in the field Done can succeed, so the second try needs a single answer, the
    // confirmation.
    task.field(panel)->setPlainText(QStringLiteral("Anna typed"));
    // Looked up again rather than reused, as the refused attempt may have rebuilt the tree's
    // items.
    row = main->outlineViewListItem()->itemFor({QString(), group});
    alerts.answer(QStringLiteral("Delete"));
    main->outlineViewDidRemoveRow(row);
    EXPECT_TRUE(group->isDeleted());
    // The edit was stored before the list and its panel went with the group; the task itself is
    // not part of the group and stays.
    EXPECT_EQ(task.stored(record), QStringLiteral("Anna typed"));
    EXPECT_FALSE(store()->hasChanges());
    // The deleted group's list is gone and no other list has taken its place.
    EXPECT_EQ(main->listOnShow(), nullptr);
    EXPECT_EQ(alerts.pending(), 0);
}
