// qm_probe: runs Quillmate in-process, offscreen, on fresh folders, follows
// the steps given on its command line and prints the app's state as JSON.
//
//   qm_probe [--root DIR] [--fixture FILE] [--size WxH] [--now ISO] [--geo-fake FILE] [--version V] STEP...
//
// The geo services are always switched off and faked; --geo-fake gives the
// fake geocoder its canned answers (and the fake position source a fix).
// --version sets the application's short version (the own calendar's "3.0" road).
// A fixture's "defaults" object holds user defaults written before the launch.
//
// Steps:
//   select:TITLE           select the sidebar row (a list title or a group's title)
//   click:TITLE            click a sidebar row (top rows open and close)
//   click:@NAME            click the widget with this object name (startPageButton, ...)
//   key:NAME               press a key in the focused widget (Delete, Backspace, Return, Escape, Up, Down,
//                          or a key sequence such as Ctrl+Q)
//   type:TEXT              type text into the focused widget
//   answer:BUTTON          answer the next alert with this button (by title)
//   menu:NAME              trigger the action with this object name or shortcut text
//                          (the menu bar's items included: itemSave, itemSearchQuillmate, ...)
//   search:TEXT            Find (Ctrl+F), then type TEXT into the search field
//   grab:@NAME=FILE.png    grab a window (aboutWindow, keyboardShortcutsWindow) or a menu
//                          (menuQuillmate, menuFile, menuEdit, menuView, subMenuCalendar, menuHelp)
//   grab:WHAT=FILE.png     grab "window" (the main window) or "sidebar" to a PNG
//   grab-popup:NAME=FILE   open the editor pop-up button NAME (popUpButtonCategory, repetaPopUp, ...)
//                          and save its menu to a PNG (state "newTask": the new-task window's
//                          shown rows with heights, its task copy's fields and date texts; state
//                          "taskPanel": the task panel on top of the stack, its mode, rows and previews)
//   wait:MS                let the app run for MS milliseconds
//   activate | resign      the app becomes active / stops being active
//   reopen                 a second launch asks for the app
//   close                  close the main window
//   close:@NAME            close the top-level window with this object name (settingsWindow)
//   quit                   the quit path (may be refused)
//   exit[:TERM|INT|twice]  the run's end as the app has it: the quit road (from SIGTERM, SIGINT or
//                          two requests at once), then the event loop until the road ends it;
//                          "quitting" goes to stderr first; the step fails when the loop is still
//                          running after 60 s, a hang (state "exitMs": how long it took)
//   relaunch               end this run's delegate and launch again on the same folders (the
//                          local notifications scheduled start empty, as in a new process)
//   fail-saves             every later save of the active store fails
//   remove-store-file      another program removes the active store's file, its log and index
//   grab-alert:FILE.png    the next alert drawn as its dialog shows it over the window in front
//                          (each alert of the state names that window: "front")
//   event-file:CAL/UID=TITLE  another program writes an event (tomorrow 09:00-10:00) into the
//                          calendar folder CAL
//   newgroup:TITLE[:filter] a new contact group, as the people filter posts it
//   notify-click:TASK      click a local notification of the task with this title
//   post:NAME              post a named notification
//   state                  print the state now (it is also printed at the end)
//   tick:TASK              click the check box of this task (home overdue table or the shown list)
//   row:TASK               click the shown list's row of this task (dblclick:TASK, rightclick:TASK
//                          likewise; rightclick also on the home tables); while the attach
//                          window is open, its row of this task; else the row showing this
//                          title in any record list on show
//   pick:MENU/ITEM         choose an item of the task context menu on show ("Status/Done"),
//                          pick:ITEM one of another context menu ("Set Default") or of the
//                          pop-up list on show (click:@popUpButtonPriority, pick:High)
//   segment:TITLE          click a grouping item of the shown list ("Category"; again clears it)
//   drop:ROWS>ROW          drop the shown Inbox's rows ("1,3") onto a row
//   welcome                the main window's "Start page": the welcome window opens
//   tile:NAME              click a welcome tile (GetStarted, Sample, UserGuide)
//   edit-task:TITLE=NEW    rename a task of the active store and save
//   new-task:TITLE         a new ToDo in the active store, saved
//   alert-task:TITLE=MIN   a new ToDo due in a day, its alert MIN minutes from now, saved through
//                          the task services (state "notifications": the scheduled local ones)
//   delete-task:TITLE      delete the task through the task services and save
//   find:TEXT              the global search's rows for TEXT (state "found": the records' titles)
//   result:TITLE           double-click the search popover's row showing TITLE (a record or a
//                          header; state "popover": shown, height and rows of the results)
//   attach:TITLE           open the attach-existing-tasks window for the project or contact of this title
//   attach-row:TITLE       click the attach window's first task row whose title begins with TITLE
//   location-field         a stand-in window with a location field (labelLocation_Content); the
//                          field's list rows take row:TITLE (state "locationPopup")
//   calendar-screen:day|week|month[=YYYY-MM-DD]  select the "Calendar" row, that mode and date
//   cal:prev|today|next    the calendar screen's previous/Today/next control
//   gotodate:YYYY-MM-DD    pick the date in the open Go To Date sheet and click "Show"
//   cell-dblclick:YYYY-MM-DD | cell-rightclick:YYYY-MM-DD | more:YYYY-MM-DD
//                          double-click a month cell's empty area, right-click it, double-click its "more"
//   item:TITLE | item-dblclick:TITLE       press / double-click a calendar item
//   item-drag:TITLE>HH:MM | >+Nd | >+Nw    move an item's top there, N day columns (weeks)
//   item-resize:TITLE>top|bottom@HH:MM     drag an item's edge there
//   grid-drag:[COL@]HH:MM-HH:MM            drag out a range on the shown time grid
//   grid-dblclick:[COL@]HH:MM | grid-rightclick:[COL@]HH:MM
//   strip-drag:COL-COL | strip-dblclick:COL  the all-day strip
//                          (state "calendar": the calendar screen's mode, date, titles and lock,
//                          the shown day, week or month screen, its cells and its items)
//   open:NAME              open a toolbar button's window through its maker (new-task, new-project,
//                          new-contact, new-company, new-note, import-contacts, calendars; states
//                          "newContact" and "newCompany": the card window's stacked rows, its copy's
//                          fields, Save enabled, its sections' rows, linked lines and photo)
//   panel:KIND=TITLE       open the panel of a record (task, project, contact by full name, company,
//                          note) for the list on show, as its openers do (fails without a maker)
//   filter:@NAME=VALUE     set the control with this object name of any filter popover on show
//   card[:PROFILE[:edit|:preview]]  a stand-in card (cardWindow) over the store's first contact or
//                          company: photo well (photoWell), the typed-item sections (value fields
//                          phone.0, email.1, ...), the linked-record row, a chip grid; its Done
//                          (cardDone) applies the edit copy and saves. PROFILE: panel, window,
//                          company, companyWindow (state "card": rows, frames, heights, lines)
//   contact:NAME, company:TITLE  push that contact's (full name) or company's panel (type 1)
//                          through its factory, as a task's links do (states "contactPanel",
//                          "companyPanel": type, mode, rows, previews, sections, linked lines, tasks)
//   contacts:@NAME=A;B     open the pick list of that name, check exactly these titles, Done
//   paste:@NAME=FILE       put the file's URL on the clipboard and paste it into that widget
//   dblclick:@NAME         double-click the first visible widget of that name (state "images":
//                          the names and sizes of the images folder's files)
//   filter:KEY=VALUE       set a control of the shown list's filter popover (see FilterProbe.h;
//                          state "filter": label, button state and enabled flag, the stored record)
//   choose:@NAME=ITEM, date:@NAME=YYYY-MM-DD, project:TITLE
//                          editors' pop-ups and date fields, a pushed project panel;
//                          row:, dblclick: and filter: also on the projects list (see ProjectsProbe.h;
//                          states "projects", "projectPanel", "newProject")
//   toolbar:new-note       the notes list's "New Note" (states "notes", "notePanel", "newNote":
//                          the notes screens, see NotesProbe.h)
//   filter:KEY=VALUE       also on the people list: Active=Inactive, Company=NAME, JobTitle=NAME,
//                          save=1 (see PeopleProbe.h; states "people", "groupWindow")
//
// Without --root the folders are temporary and removed at the end. The exit
// status is 0 when every step could run, 1 otherwise, and 2 when the app
// ended at launch (its store could not be opened; no step ran).

#include "AttachProbe.h"
#include "CalendarProbe.h"
#include "CardPanelProbe.h"
#include "CardProbe.h"
#include "EditorProbe.h"
#include "FilterProbe.h"
#include "FixtureLoader.h"
#include "HomeProbe.h"
#include "LocationProbe.h"
#include "NewCardProbe.h"
#include "NotesProbe.h"
#include "PeopleProbe.h"
#include "ProjectsProbe.h"
#include "QuitProbe.h"
#include "SearchProbe.h"
#include "TaskTableProbe.h"

#include "app/AppWiring.h"
#include "calendar_sync/CalendarEvent.h"
#include "calendar_sync/InboundSyncRun.h"
#include "model/QMContactGroup.h"
#include "model/QMTask.h"
#include "model/TaskManager.h"
#include "platform/Alert.h"
#include "platform/Clock.h"
#include "platform/MakerInfo.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotificationCenter.h"
#include "platform/Workspace.h"
#include "platform/calendar/VdirEventStore.h"
#include "shell/app/AppDelegate.h"
#include "shell/app/DockBadge.h"
#include "shell/main_window/DetailPanel.h"
#include "shell/main_window/MainWindowController.h"
#include "shell/main_window/OutlineViewExtended.h"
#include "shell/main_window/PanelFactories.h"
#include "shell/main_window/SidebarDelegate.h"
#include "shell/menus/MainMenu.h"
#include "shell/menus/ValidatedMenu.h"
#include "shell/welcome/StartWindowController.h"
#include "shell/welcome/StartWindowItem.h"
#include "store/DBWorker.h"
#include "store/EntityCompany.h"
#include "store/EntityContactGroup.h"
#include "store/EntityContacts.h"
#include "store/EntityNote.h"
#include "store/EntityProject.h"
#include "store/EntitySearchIndex.h"
#include "store/EntityTask.h"
#include "store/StoreStacks.h"
#include "store/TaskValues.h"
#include "tasks/TaskFilterItems.h"
#include "tasks/lists/TabTaskViewController.h"

#include "platform/objectstore/ObjectStoreTestAccess.h"
#include "uikit/chrome/ChengedToolBar.h"
#include "uikit/controls/QMPopUp.h"
#include "uikit/controls/ToolBarButton.h"
#include "uikit/controls/ToolBarWindows.h"
#include <QAction>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <csignal>
#include <memory>
#include <sqlite3.h>
#include <utility>

namespace
{
// The first record of the kind ("task", "project", "contact", "company",
// "note") in the active store with this title (a contact's full name).
Record *recordOfKind(const QString &kind, const QString &title)
{
    ObjectStore *store = StoreStacks::managedObjectContext();
    if (!store)
        return nullptr;
    const auto find = [&title](auto records, auto titleOf) -> Record * {
        for (auto *r : records)
            if (!r->isDeleted() && titleOf(r) == title)
                return r;
        return nullptr;
    };
    if (kind == QLatin1String("task"))
        return find(store->all<EntityTask>(), [](EntityTask *r) { return r->title(); });
    if (kind == QLatin1String("project"))
        return find(store->all<EntityProject>(), [](EntityProject *r) { return r->title(); });
    if (kind == QLatin1String("contact"))
        return find(store->all<EntityContacts>(), [](EntityContacts *r) { return r->fullName(); });
    if (kind == QLatin1String("company"))
        return find(store->all<EntityCompany>(), [](EntityCompany *r) { return r->title(); });
    if (kind == QLatin1String("note"))
        return find(store->all<EntityNote>(), [](EntityNote *r) { return r->title(); });
    return nullptr;
}

struct AlertRecord {
    AlertRequest request;
    int answer = 0;
    // The window in front while it was asked.
    QString front;
};

struct Probe {
    QList<QString> answers;
    QList<AlertRecord> alerts;
    // The picture of the next alert (grab-alert:).
    QString alertShot;
    QStringList urls;
    QStringList errors;
    QStringList searchResults;
    bool quit = false;
    int exitMs = -1;
    std::unique_ptr<AppDelegate> delegate;

    // False when the app ended at launch (a store that cannot be opened).
    bool launch()
    {
        delegate = std::make_unique<AppDelegate>();
        QObject::connect(delegate.get(), &AppDelegate::quitRequested, [this] { quit = true; });
        if (!delegate->launch())
            return false;
        settle(400); // the first row is selected after 0.3 s
        return true;
    }

    static void settle(int ms)
    {
        QElapsedTimer t;
        t.start();
        // An inbound sync under way (it runs in steps, after the activation's
        // read of the calendar files) is waited for too.
        while (t.elapsed() < ms || ((InboundSyncRun::isRunning() || CalendarEvent::isReadingCalendars()) &&
                                    t.elapsed() < 120000)) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            QTest::qWait(10);
        }
        QApplication::processEvents();
    }

    MainWindowController *main() const { return delegate ? delegate->mainWindow() : nullptr; }

    int answerAlert(const AlertRequest &request)
    {
        QWidget *front = QuitProbe::frontWindow(main());
        AlertRecord record{request, 0, front ? front->objectName() : QString()};
        if (!alertShot.isEmpty() &&
            !QuitProbe::grabAlert(request, front, std::exchange(alertShot, QString())))
            errors << QStringLiteral("alert \"%1\" could not be grabbed").arg(request.title);
        if (!answers.isEmpty()) {
            const QString wanted = answers.takeFirst();
            const int i = request.buttons.isEmpty() && wanted == QLatin1String("OK")
                              ? 0
                              : request.buttons.indexOf(wanted);
            if (i >= 0)
                record.answer = Alert::FirstButton + i;
            else
                errors << QStringLiteral("alert \"%1\" has no button \"%2\"").arg(request.title, wanted);
        }
        if (!record.answer)
            record.answer = Alert::escapeAnswer(request);
        alerts << record;
        return record.answer;
    }

    QTreeWidgetItem *row(const QString &title) const
    {
        OutlineViewExtended *outline = main() ? main()->outlineViewListItem() : nullptr;
        if (!outline)
            return nullptr;
        QTreeWidgetItemIterator it(outline);
        for (; *it; ++it) {
            const SidebarItem item = OutlineViewExtended::sidebarItem(*it);
            if ((item.group && item.group->title() == title) || (!item.group && item.title == title))
                return *it;
        }
        return nullptr;
    }

    bool step(const QString &s);
    QJsonObject state() const;
};

int keyCode(const QString &name)
{
    static const QHash<QString, int> keys{
        {QStringLiteral("Delete"), Qt::Key_Delete}, {QStringLiteral("Backspace"), Qt::Key_Backspace},
        {QStringLiteral("Return"), Qt::Key_Return}, {QStringLiteral("Escape"), Qt::Key_Escape},
        {QStringLiteral("Up"), Qt::Key_Up},         {QStringLiteral("Down"), Qt::Key_Down},
        {QStringLiteral("Tab"), Qt::Key_Tab}};
    return keys.value(name, 0);
}

bool Probe::step(const QString &s)
{
    const int colon = s.indexOf(QLatin1Char(':'));
    const QString verb = colon < 0 ? s : s.left(colon);
    const QString arg = colon < 0 ? QString() : s.mid(colon + 1);
    MainWindowController *w = main();
    NotesProbe::prepareMenus(verb, arg);

    if (verb == QLatin1String("select")) {
        QTreeWidgetItem *r = row(arg);
        if (!w || !r)
            return false;
        if (!w->selectSidebarItem(OutlineViewExtended::sidebarItem(r)))
            return false;
    } else if (verb == QLatin1String("click") && arg.startsWith(QLatin1Char('@'))) {
        // The first visible widget of that name (hidden ones of the same
        // name, in other windows or pages, are passed over).
        QWidget *target = nullptr;
        for (QWidget *tl : QApplication::topLevelWidgets()) {
            if (target || !tl->isVisible())
                continue;
            if (tl->objectName() == arg.mid(1))
                target = tl;
            for (QWidget *child : tl->findChildren<QWidget *>(arg.mid(1)))
                if (!target && child->isVisible())
                    target = child;
        }
        if (!target || !target->isVisible())
            return false;
        // A click brings its window to the front, as the window system does.
        QApplication::setActiveWindow(target->window());
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
        settle(50);
    } else if (verb == QLatin1String("click")) {
        QTreeWidgetItem *r = row(arg);
        if (!w || !r)
            return false;
        OutlineViewExtended *outline = w->outlineViewListItem();
        outline->scrollToItem(r);
        const QRect rect = outline->visualItemRect(r);
        QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, rect.center());
    } else if (verb == QLatin1String("key")) {
        int key = keyCode(arg);
        Qt::KeyboardModifiers modifiers;
        if (!key) {
            // A key with modifiers, as a key sequence reads it ("Ctrl+Q").
            const QKeySequence sequence(arg);
            if (sequence.isEmpty())
                return false;
            key = sequence[0].key();
            modifiers = sequence[0].keyboardModifiers();
        }
        QWidget *target = QApplication::focusWidget();
        if (!target)
            target = QApplication::activeWindow();
        if (!target && w)
            target = w->outlineViewListItem();
        if (!key || !target)
            return false;
        QApplication::setActiveWindow(target->window());
        QTest::keyClick(target, Qt::Key(key), modifiers);
        settle(50);
    } else if (verb == QLatin1String("type")) {
        QWidget *target = QApplication::focusWidget();
        if (!target)
            return false;
        QTest::keyClicks(target, arg);
    } else if (verb == QLatin1String("answer")) {
        answers << arg;
    } else if (verb == QLatin1String("menu")) {
        if (!w)
            return false;
        QList<QAction *> actions = w->findChildren<QAction *>();
        if (delegate && delegate->mainMenu())
            actions += delegate->mainMenu()->allItems();
        for (QAction *a : actions)
            if (a->objectName() == arg || a->shortcut().toString() == arg) {
                a->trigger();
                settle(50);
                return true;
            }
        return false;
    } else if (verb == QLatin1String("search")) {
        QAction *find = delegate && delegate->mainMenu()
                            ? delegate->mainMenu()->item(QStringLiteral("itemSearchQuillmate"))
                            : nullptr;
        QLineEdit *field = w ? w->findChild<QLineEdit *>(QStringLiteral("mainSearchField")) : nullptr;
        if (!find || !field)
            return false;
        find->trigger();
        settle(20);
        QTest::keyClicks(field, arg);
        settle(50);
    } else if (verb == QLatin1String("grab") && arg.startsWith(QLatin1Char('@'))) {
        const int eq = arg.indexOf(QLatin1Char('='));
        const QString name = arg.mid(1, eq - 1);
        QWidget *target = nullptr;
        for (QWidget *tl : QApplication::topLevelWidgets())
            if (!target && tl->objectName() == name && (tl->isVisible() || qobject_cast<QMenu *>(tl)))
                target = tl;
        if (auto *menu = qobject_cast<ValidatedMenu *>(target)) {
            menu->validateItems();
            emit menu->aboutToShow();
            menu->adjustSize();
        }
        settle(50);
        if (eq < 0 || !target || !target->grab().save(arg.mid(eq + 1)))
            return false;
    } else if (verb == QLatin1String("grab-popup")) {
        const int eq = arg.indexOf(QLatin1Char('='));
        if (eq < 0 || !EditorProbe::grabPopUp(arg.left(eq), arg.mid(eq + 1)))
            return false;
    } else if (verb == QLatin1String("grab")) {
        const int eq = arg.indexOf(QLatin1Char('='));
        const QString what = arg.left(eq);
        const QString file = arg.mid(eq + 1);
        if (!w || eq < 0)
            return false;
        settle(50);
        QWidget *target = what == QLatin1String("sidebar")
                              ? w->findChild<QWidget *>(QStringLiteral("leftSplitView"))
                              : static_cast<QWidget *>(w);
        if (what == QLatin1String("welcome"))
            target = delegate->window();
        if (!target)
            return false;
        QPixmap shot = target->grab();
        if (target == w) {
            // Floating windows of the main window (the search results) as
            // the screen would show them over it.
            QPainter painter(&shot);
            for (QWidget *child : w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                if (child->isWindow() && child->isVisible())
                    painter.drawPixmap(w->mapFromGlobal(child->mapToGlobal(QPoint(0, 0))), child->grab());
        }
        if (!shot.save(file))
            return false;
    } else if (verb == QLatin1String("wait")) {
        settle(arg.toInt());
    } else if (verb == QLatin1String("activate")) {
        delegate->applicationDidBecomeActive();
        settle(0);
    } else if (verb == QLatin1String("resign")) {
        delegate->applicationDidResignActive();
    } else if (verb == QLatin1String("reopen")) {
        delegate->applicationShouldHandleReopen(delegate->hasVisibleWindows());
        settle(50);
    } else if (verb == QLatin1String("close") && arg.startsWith(QLatin1Char('@'))) {
        QWidget *target = nullptr;
        for (QWidget *tl : QApplication::topLevelWidgets())
            if (!target && tl->isVisible() && tl->objectName() == arg.mid(1))
                target = tl;
        if (!target)
            return false;
        target->close();
        settle(50);
    } else if (verb == QLatin1String("close")) {
        if (!w)
            return false;
        w->close();
        settle(50);
    } else if (verb == QLatin1String("quit")) {
        delegate->requestQuit();
    } else if (verb == QLatin1String("exit")) {
        delegate->endRunOnQuit();
        delegate->listenForTermination();
        QTextStream(stderr) << "quitting" << Qt::endl;
        QElapsedTimer clock;
        clock.start();
        QTimer::singleShot(0, delegate.get(), [this, arg] {
            if (arg == QLatin1String("TERM"))
                ::raise(SIGTERM);
            else if (arg == QLatin1String("INT"))
                ::raise(SIGINT);
            else if (delegate->requestQuit() && arg == QLatin1String("twice"))
                delegate->requestQuit();
        });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(3); });
        // A hang, not a slow machine: how long a quit takes is the benches'.
        watchdog.start(60000);
        const int code = QApplication::exec();
        exitMs = int(clock.elapsed());
        return code == 0;
    } else if (verb == QLatin1String("relaunch")) {
        delegate.reset();
        StoreStacks::closeAll();
        // A new process: its schedule of local notifications starts empty.
        UserNotificationCenter::defaultUserNotificationCenter().reset();
        quit = false;
        return launch();
    } else if (verb == QLatin1String("event-file")) {
        // Another program's event, written into a calendar folder while the
        // app runs: tomorrow 09:00 to 10:00.
        const int eq = arg.indexOf(QLatin1Char('='));
        const int slash = arg.indexOf(QLatin1Char('/'));
        if (eq < 0 || slash < 0 || slash > eq)
            return false;
        const QString folder = VdirEventStore::defaultRoot() + QLatin1Char('/') + arg.left(slash);
        const QString uid = arg.mid(slash + 1, eq - slash - 1);
        if (uid.isEmpty() || uid.contains(QLatin1Char('/')) || !QDir().mkpath(folder))
            return false;
        const QString day = Clock::now().date().addDays(1).toString(QStringLiteral("yyyyMMdd"));
        QFile file(folder + QLatin1Char('/') + uid + QStringLiteral(".ics"));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//probe//EN\r\nBEGIN:VEVENT\r\n"
                                  "UID:%1\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:%2T090000\r\n"
                                  "DTEND:%2T100000\r\nSUMMARY:%3\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
                       .arg(uid, day, arg.mid(eq + 1))
                       .toUtf8());
    } else if (verb == QLatin1String("remove-store-file")) {
        if (!QuitProbe::removeStoreFile())
            return false;
    } else if (verb == QLatin1String("grab-alert")) {
        if (arg.isEmpty())
            return false;
        alertShot = arg;
    } else if (verb == QLatin1String("fail-saves")) {
        ObjectStore *store = StoreStacks::managedObjectContext();
        if (!store)
            return false;
        for (const char *sql : {"CREATE TEMP TRIGGER probe_refuse_insert BEFORE INSERT ON \"EntityNote\" "
                                "BEGIN SELECT RAISE(ABORT, 'refused by the probe'); END"})
            if (sqlite3_exec(ObjectStoreTestAccess::handle(*store), sql, nullptr, nullptr, nullptr) != SQLITE_OK)
                return false;
        // A change that cannot be written stays pending.
        store->insert(StoreEntity::Note);
    } else if (verb == QLatin1String("newgroup")) {
        const QStringList parts = arg.split(QLatin1Char(':'));
        QMContactGroup holder;
        holder.setTitle(parts.value(0));
        holder.setUseGeneralFilter(parts.value(1) == QLatin1String("filter") ? std::optional<bool>(true)
                                                                             : std::optional<bool>(false));
        NotificationCenter::defaultCenter().post(QStringLiteral("SaveNewContactGroup"),
                                                 QVariant::fromValue(&holder));
        settle(600);
    } else if (verb == QLatin1String("notify-click")) {
        ObjectStore *store = StoreStacks::managedObjectContext();
        if (!store)
            return false;
        for (EntityTask *t : store->all<EntityTask>())
            if (t->title() == arg) {
                UserNotification n;
                n.subtitle = t->title();
                n.userInfo.insert(QStringLiteral("TASK_ID_KEY"), DBWorker::getIdFromObject(t));
                delegate->didActivateNotification(n);
                return true;
            }
        return false;
    } else if (verb == QLatin1String("post")) {
        NotificationCenter::defaultCenter().post(arg);
    } else if (verb == QLatin1String("tick")) {
        if (!HomeProbe::tick(w, arg) && !TaskTableProbe::click(w, arg, verb))
            return false;
        settle(50);
    } else if (verb == QLatin1String("dblclick") && arg.startsWith(QLatin1Char('@'))) {
        if (!CardProbe::doubleClick(arg.mid(1)))
            return false;
        settle(50);
    } else if (verb == QLatin1String("paste") && arg.startsWith(QLatin1Char('@'))) {
        const int eq = arg.indexOf(QLatin1Char('='));
        if (eq < 0 || !CardProbe::paste(arg.mid(1, eq - 1), arg.mid(eq + 1)))
            return false;
        settle(50);
    } else if (verb == QLatin1String("contacts") && arg.startsWith(QLatin1Char('@'))) {
        // Any pick list: exactly these titles checked, then Done.
        const int eq = arg.indexOf(QLatin1Char('='));
        QMPopUp *list = nullptr;
        for (QWidget *tl : QApplication::topLevelWidgets())
            for (QMPopUp *p : tl->findChildren<QMPopUp *>(arg.mid(1, eq - 1)))
                if (!list && p->isVisible())
                    list = p;
        const QString titles = eq < 0 ? QString() : arg.mid(eq + 1);
        if (eq < 0 || !list ||
            !FilterProbe::markList(list, titles.isEmpty() ? QStringList() : titles.split(QLatin1Char(';'))))
            return false;
        settle(50);
    } else if (verb == QLatin1String("card")) {
        if (!CardProbe::open(arg))
            return false;
        settle(50);
    } else if (PeopleProbe::handles(w, verb, arg)) {
        // The people list's filter (PeopleProbe.h).
        if (!PeopleProbe::step(w, verb, arg))
            return false;
        settle(50);
    } else if (CardPanelProbe::handles(verb)) {
        // The contact and company panels pushed as their links do.
        if (!CardPanelProbe::step(w, verb, arg))
            return false;
        settle(50);
    } else if (ProjectsProbe::handles(w, verb)) {
        // The projects screens and the editors' controls (ProjectsProbe.h).
        if (!ProjectsProbe::step(w, verb, arg))
            return false;
        settle(50);
    } else if (verb == QLatin1String("row") || verb == QLatin1String("dblclick") ||
               verb == QLatin1String("rightclick")) {
        // While the attach window or a location list is open, row: clicks its rows.
        if (!(verb == QLatin1String("row") && (LocationProbe::clickRow(arg) || AttachProbe::clickRow(arg))) &&
            !TaskTableProbe::click(w, arg, verb))
            return false;
        settle(50);
    } else if (verb == QLatin1String("pick")) {
        if (!TaskTableProbe::pick(arg))
            return false;
        settle(50);
    } else if (verb == QLatin1String("segment")) {
        if (!TaskTableProbe::segment(w, arg))
            return false;
    } else if (verb == QLatin1String("drop")) {
        if (!TaskTableProbe::drop(w, arg))
            return false;
    } else if (verb == QLatin1String("welcome")) {
        if (!w)
            return false;
        w->openWelcomeWindow();
        settle(50);
    } else if (verb == QLatin1String("tile")) {
        auto *welcome = dynamic_cast<StartWindowController *>(delegate->window());
        StartWindowItem *tile =
            welcome ? welcome->findChild<StartWindowItem *>(QStringLiteral("item") + arg) : nullptr;
        if (!tile || !welcome->isVisible())
            return false;
        QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
        settle(400); // Home is selected after 0.3 s
    } else if (verb == QLatin1String("edit-task")) {
        const int eq = arg.indexOf(QLatin1Char('='));
        ObjectStore *store = StoreStacks::managedObjectContext();
        if (!store || eq < 0)
            return false;
        for (EntityTask *t : store->all<EntityTask>())
            if (t->title() == arg.left(eq)) {
                t->setTitle(arg.mid(eq + 1));
                return DBWorker::saveContext().ok();
            }
        return false;
    } else if (verb == QLatin1String("open")) {
        // The windows of the toolbar's buttons, through the same makers.
        static const QHash<QString, ToolBarCommand> commands{
            {QStringLiteral("new-task"), ToolBarCommand::NewTask},
            {QStringLiteral("new-project"), ToolBarCommand::NewProject},
            {QStringLiteral("new-contact"), ToolBarCommand::NewContact},
            {QStringLiteral("new-company"), ToolBarCommand::NewCompany},
            {QStringLiteral("new-note"), ToolBarCommand::NewNote},
            {QStringLiteral("import-contacts"), ToolBarCommand::ImportContact},
            {QStringLiteral("calendars"), ToolBarCommand::Calendars}};
        const ToolBarCommand command = commands.value(arg, ToolBarCommand(0));
        QWidget *window = ToolBarWindows::make(command);
        if (!window)
            return false;
        if (command == ToolBarCommand::Calendars)
            ToolBarWindows::beginSheet(window, w);
        window->show();
        window->raise();
        settle(50);
    } else if (verb == QLatin1String("toolbar")) {
        // A click on the visible toolbar button of that command
        // ("calendars", "import-contacts"), as the user makes it.
        const qint64 type = arg == QLatin1String("calendars")         ? qint64(ToolBarCommand::Calendars)
                            : arg == QLatin1String("import-contacts") ? qint64(ToolBarCommand::ImportContact)
                            : arg == QLatin1String("new-project")     ? qint64(ToolBarCommand::NewProject)
                            : arg == QLatin1String("new-contact")     ? qint64(ToolBarCommand::NewContact)
                            : arg == QLatin1String("new-company")     ? qint64(ToolBarCommand::NewCompany)
                            : arg == QLatin1String("new-note")        ? qint64(ToolBarCommand::NewNote)
                                                                      : -1;
        ToolBarButton *button = nullptr;
        for (ToolBarButton *b : w ? w->findChildren<ToolBarButton *>() : QList<ToolBarButton *>())
            if (!button && b->isVisible() && b->actionType() == type)
                button = b;
        if (!button)
            return false;
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() / 3, button->height() / 2));
        settle(50);
    } else if (verb == QLatin1String("window-row")) {
        // A click on the row titled so in the table of the window in front.
        QListView *table = nullptr;
        for (QWidget *tl : QApplication::topLevelWidgets())
            if (tl->isVisible() && tl != w)
                if (auto *found = tl->findChild<QListView *>(QStringLiteral("tableViewImport")))
                    table = found;
        if (!table)
            return false;
        QAbstractItemModel *model = table->model();
        int hit = -1;
        for (int i = 0; model && i < model->rowCount() && hit < 0; ++i)
            if (model->index(i, 0).data().toString() == arg)
                hit = i;
        if (hit < 0)
            return false;
        table->scrollTo(model->index(hit, 0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(model->index(hit, 0)).center());
        settle(50);
    } else if (verb == QLatin1String("save-task")) {
        // As the editor saves: the next occurrence titled so (or the last)
        // through the task services, questions answered by "answer:" steps.
        const int eq = arg.indexOf(QLatin1Char('='));
        ObjectStore *store = StoreStacks::managedObjectContext();
        if (!store || eq < 0)
            return false;
        std::vector<EntityTask *> found;
        for (EntityTask *t : store->all<EntityTask>())
            if (!t->isDeleted() && t->title() == arg.left(eq))
                found.push_back(t);
        if (found.empty())
            return false;
        auto when = [](const EntityTask *t) {
            return t->startDate().isValid() ? t->startDate() : t->dueDate();
        };
        std::sort(found.begin(), found.end(),
                  [&](EntityTask *a, EntityTask *b) { return when(a) < when(b); });
        EntityTask *target = found.back();
        for (EntityTask *t : found)
            if (when(t) >= Clock::now().date().startOfDay()) {
                target = t;
                break;
            }
        QMTask task(target);
        task.setTitle(arg.mid(eq + 1));
        if (!TaskManager::saveTaskOverEvent(task))
            return false;
        settle(50);
    } else if (verb == QLatin1String("new-task")) {
        ObjectStore *store = StoreStacks::managedObjectContext();
        auto *t = store ? store->create<EntityTask>() : nullptr;
        if (!t)
            return false;
        t->setTitle(arg);
        t->setCreationDate(Clock::now());
        return DBWorker::saveContext().ok();
    } else if (verb == QLatin1String("result")) {
        return SearchProbe::doubleClickResult(w, arg);
    } else if (verb == QLatin1String("alert-task")) {
        const int eq = arg.indexOf(QLatin1Char('='));
        bool ok = false;
        const int minutes = eq < 0 ? 0 : arg.mid(eq + 1).toInt(&ok);
        if (!ok)
            return false;
        QMTask task;
        task.setTitle(arg.left(eq));
        task.setType(TaskType::ToDo);
        task.setDueDate(Clock::now().addDays(1));
        task.setAlert(Clock::now().addSecs(60 * minutes));
        return TaskManager::saveTaskTemp(task, true);
    } else if (verb == QLatin1String("delete-task")) {
        ObjectStore *store = StoreStacks::managedObjectContext();
        if (!store)
            return false;
        for (EntityTask *t : store->all<EntityTask>())
            if (t->title() == arg) {
                TaskManager::deleteTask(t);
                return DBWorker::saveContext().ok();
            }
        return false;
    } else if (verb == QLatin1String("find")) {
        searchResults.clear();
        for (EntitySearchIndex *row : DBWorker::searchEntityWithString(arg)) {
            Record *r = StoreStacks::managedObjectContext()->recordForIdentifier(row->objectId());
            if (auto *t = dynamic_cast<EntityTask *>(r))
                searchResults << t->title();
            else if (r)
                searchResults << r->text(0);
        }
    } else if (verb == QLatin1String("attach")) {
        if (!AttachProbe::open(arg))
            return false;
        settle(50);
    } else if (verb == QLatin1String("location-field")) {
        if (!LocationProbe::openField())
            return false;
        settle(50);
    } else if (verb == QLatin1String("attach-row")) {
        if (!AttachProbe::clickRow(arg))
            return false;
        settle(50);
    } else if (verb == QLatin1String("panel")) {
        // A record's panel by kind and title, opened for the list on show.
        const int eq = arg.indexOf(QLatin1Char('='));
        Record *record = eq < 0 ? nullptr : recordOfKind(arg.left(eq), arg.mid(eq + 1));
        if (!w || !record || !PanelFactories::canMakePanel(record))
            return false;
        PanelFactories::showPanel(&w->detailStack(), record, w->listOnShow());
        settle(50);
    } else if (verb == QLatin1String("filter")) {
        if (!FilterProbe::step(w, arg))
            return false;
        settle(50);
    } else if (verb == QLatin1String("state")) {
        QTextStream(stdout) << QJsonDocument(state()).toJson(QJsonDocument::Indented);
    } else {
        bool handled = false;
        const bool ok = CalendarProbe::step(w, verb, arg, handled);
        if (!handled || !ok)
            return false;
    }
    QApplication::processEvents();
    return true;
}

QJsonArray rect(const QRect &r)
{
    return QJsonArray{r.x(), r.y(), r.width(), r.height()};
}

QJsonValue defaultValue(const QVariant &v)
{
    if (!v.isValid())
        return QJsonValue::Null;
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(Qt::ISODate);
    return QJsonValue::fromVariant(v);
}

QJsonObject Probe::state() const
{
    QJsonObject out;
    QJsonArray windows;
    for (QWidget *tl : QApplication::topLevelWidgets()) {
        if (!tl->isVisible() || tl->objectName().isEmpty())
            continue;
        QJsonObject window{{QStringLiteral("name"), tl->objectName()},
                           {QStringLiteral("title"), tl->windowTitle()},
                           {QStringLiteral("geometry"), rect(tl->geometry())}};
        // A sheet names the window it hangs on.
        if (tl->windowType() == Qt::Sheet && tl->parentWidget())
            window.insert(QStringLiteral("sheetOn"), tl->parentWidget()->objectName());
        // A list window's rows: title, header, chosen or marked.
        auto *table = tl->findChild<QListView *>(QStringLiteral("tableViewImport"));
        if (table && table->window() == tl) {
            QJsonArray rows;
            for (int i = 0; table->model() && i < table->model()->rowCount(); ++i) {
                const QModelIndex index = table->model()->index(i, 0);
                rows.append(QJsonObject{{QStringLiteral("title"), index.data().toString()},
                                        {QStringLiteral("header"), index.data(Qt::UserRole + 1).toBool()},
                                        {QStringLiteral("chosen"), index.data(Qt::UserRole + 2).toBool()},
                                        {QStringLiteral("default"), index.data(Qt::UserRole + 4).toBool()}});
            }
            window.insert(QStringLiteral("rows"), rows);
        }
        windows.append(window);
    }
    out.insert(QStringLiteral("windows"), windows);

    MainWindowController *w = main();
    QJsonArray rows;
    if (w) {
        OutlineViewExtended *outline = w->outlineViewListItem();
        QTreeWidgetItemIterator it(outline);
        for (; *it; ++it) {
            const SidebarItem item = OutlineViewExtended::sidebarItem(*it);
            QJsonObject r{{QStringLiteral("title"), item.group ? item.group->title() : item.title},
                          {QStringLiteral("kind"), item.group        ? QStringLiteral("group")
                                                   : (*it)->parent() ? QStringLiteral("list")
                                                                     : QStringLiteral("top")},
                          {QStringLiteral("selected"), (*it)->isSelected()},
                          {QStringLiteral("visible"), !(*it)->parent() || (*it)->parent()->isExpanded()}};
            if (!(*it)->parent() && (*it)->childCount())
                r.insert(QStringLiteral("expanded"), (*it)->isExpanded());
            if ((*it)->parent() && !item.group && item.title != QLatin1String("People") &&
                item.title != QLatin1String("Companies")) {
                const BadgeCount b = w->sidebarModel().badge(item.title);
                r.insert(QStringLiteral("badge"),
                         b.hidden() ? QJsonValue(QJsonValue::Null)
                                    : QJsonValue(QJsonObject{{QStringLiteral("left"), b.left},
                                                             {QStringLiteral("right"), b.right}}));
            }
            rows.append(r);
        }
        out.insert(QStringLiteral("list"),
                   w->listTitle().isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(w->listTitle()));
        // The toolbar in the search bar's slot: its class, null when empty.
        const QWidget *toolbar = w->toolbarSlot()->toolBar();
        out.insert(QStringLiteral("toolbar"),
                   toolbar ? QJsonValue(QString::fromLatin1(toolbar->metaObject()->className()))
                           : QJsonValue(QJsonValue::Null));
        const SidebarItem sel = w->selectItem();
        out.insert(QStringLiteral("selectedRow"), sel.group ? sel.group->title() : sel.title);
        QJsonArray panels;
        for (DetailPanel *p : w->detailStack().detailViewControllersArray())
            panels.append(
                QJsonObject{{QStringLiteral("class"), QString::fromLatin1(p->metaObject()->className())},
                            {QStringLiteral("active"), p->isActive()},
                            {QStringLiteral("geometry"), rect(w->detailStack().targetGeometry(p))}});
        out.insert(QStringLiteral("panels"), panels);
    }
    out.insert(QStringLiteral("sidebar"), rows);
    out.insert(QStringLiteral("home"), HomeProbe::state(w));
    out.insert(QStringLiteral("rows"), TaskTableProbe::rows(w));
    out.insert(QStringLiteral("categories"), TaskTableProbe::categories(w));
    out.insert(QStringLiteral("calendar"), CalendarProbe::state(w));
    out.insert(QStringLiteral("filter"), FilterProbe::state(w));
    out.insert(QStringLiteral("attach"), AttachProbe::state());
    out.insert(QStringLiteral("newTask"), EditorProbe::newTaskState());
    out.insert(QStringLiteral("newProject"), ProjectsProbe::newProjectState());
    out.insert(QStringLiteral("newContact"), NewCardProbe::newContactState());
    out.insert(QStringLiteral("newCompany"), NewCardProbe::newCompanyState());
    out.insert(QStringLiteral("projects"), ProjectsProbe::projectsState(w));
    out.insert(QStringLiteral("people"), PeopleProbe::peopleState(w));
    out.insert(QStringLiteral("groupWindow"), PeopleProbe::groupWindowState());
    out.insert(QStringLiteral("companies"), PeopleProbe::companiesState(w));
    out.insert(QStringLiteral("projectPanel"), ProjectsProbe::projectPanelState(w));
    out.insert(QStringLiteral("contactPanel"), CardPanelProbe::contactPanelState(w));
    out.insert(QStringLiteral("companyPanel"), CardPanelProbe::companyPanelState(w));
    out.insert(QStringLiteral("locationPopup"), LocationProbe::state());
    out.insert(QStringLiteral("newNote"), NotesProbe::newNoteState());
    out.insert(QStringLiteral("notePanel"), NotesProbe::notePanelState(w));
    out.insert(QStringLiteral("notes"), NotesProbe::notesState(w));
    out.insert(QStringLiteral("taskPanel"), EditorProbe::taskPanelState(w ? &w->detailStack() : nullptr));

    QJsonObject store;
    store.insert(QStringLiteral("active"),
                 StoreStacks::sampleActive() ? QStringLiteral("sample") : QStringLiteral("user"));
    if (ObjectStore *s =
            StoreStacks::sampleActive() ? StoreStacks::openSampleStore() : StoreStacks::openUserStore()) {
        QJsonObject counts;
        for (int e = 0; e < s->schema().entityCount(); ++e)
            counts.insert(s->schema().entity(e).name, int(s->records(e).size()));
        store.insert(QStringLiteral("counts"), counts);
        store.insert(QStringLiteral("hasChanges"), s->hasChanges());
        QJsonArray categories;
        for (Record *r : s->records(StoreEntity::Category))
            categories.append(QJsonObject{{QStringLiteral("title"), r->text(0)},
                                          {QStringLiteral("default"), r->boolean(2)}});
        store.insert(QStringLiteral("categories"), categories);
    }
    if (ObjectStore *s =
            StoreStacks::sampleActive() ? StoreStacks::openSampleStore() : StoreStacks::openUserStore()) {
        if (s->isOpen()) {
            store.insert(QStringLiteral("today"), int(DBWorker::allTodayTasks().size()));
            store.insert(QStringLiteral("inbox"), int(DBWorker::allInboxTasks().size()));
            int overdue = 0, week = 0;
            for (const auto &row : DBWorker::getOverdueBlockData())
                overdue += std::holds_alternative<EntityTask *>(row);
            for (const auto &row : DBWorker::getWeekBlockData())
                week +=
                    std::holds_alternative<EntityTask *>(row) || std::holds_alternative<EntityProject *>(row);
            store.insert(QStringLiteral("overdue"), overdue);
            store.insert(QStringLiteral("week"), week);
            QJsonArray titles;
            for (EntityTask *t : s->all<EntityTask>())
                titles.append(t->title());
            store.insert(QStringLiteral("taskTitles"), titles);
        }
    }
    store.insert(QStringLiteral("sampleWal"),
                 QFile::exists(StoreStacks::sampleStorePath() + QStringLiteral("-wal")));
    out.insert(QStringLiteral("store"), store);
    if (auto *welcome = delegate ? dynamic_cast<StartWindowController *>(delegate->window()) : nullptr) {
        QJsonArray tiles;
        for (StartWindowItem *tile : welcome->findChildren<StartWindowItem *>())
            tiles.append(tile->objectName());
        out.insert(QStringLiteral("welcome"), QJsonObject{{QStringLiteral("visible"), welcome->isVisible()},
                                                          {QStringLiteral("tiles"), tiles}});
    }

    QJsonObject defaults;
    for (const char *key : {"valueSwitchDatabase", "FirstRun", "CalendarState", "SelectSortCategoryIndex",
                            "CalendarLastDate", "sumStatuses", "isAccessToCalendar", "TaskFilters",
                            "ProjectsFilters", "ContactsFilters", "TaskGrouped", "savedChooseCalendars",
                            "defaultCalendar", "statusRequestAccessToCalendar", "ContactDisplayOrder"})
        defaults.insert(QString::fromLatin1(key),
                        defaultValue(UserDefaults::standard().value(QString::fromLatin1(key))));
    out.insert(QStringLiteral("defaults"), defaults);
    out.insert(QStringLiteral("badgeLabel"), DockBadge::badgeLabel());

    if (w) {
        const QLineEdit *field = w->findChild<QLineEdit *>(QStringLiteral("mainSearchField"));
        out.insert(QStringLiteral("search"),
                   QJsonObject{{QStringLiteral("text"), field ? field->text() : QString()},
                               {QStringLiteral("focused"), field && field->hasFocus()},
                               {QStringLiteral("cursor"), field ? field->cursorPosition() : -1}});
        out.insert(QStringLiteral("popover"), SearchProbe::state(w));
    }
    if (delegate && delegate->mainMenu()) {
        // Each item as its menu would show it now.
        QJsonObject items;
        for (QAction *a : delegate->mainMenu()->allItems()) {
            bool enabled = true;
            for (QObject *o = a->parent(); o; o = o->parent())
                if (auto *menu = qobject_cast<ValidatedMenu *>(o)) {
                    enabled = menu->validateMenuItem(a);
                    break;
                }
            items.insert(a->objectName().isEmpty() ? a->text() : a->objectName(),
                         QJsonObject{{QStringLiteral("title"), a->text()},
                                     {QStringLiteral("shortcut"), a->shortcut().toString()},
                                     {QStringLiteral("enabled"), enabled}});
        }
        out.insert(QStringLiteral("menus"), items);
    }

    QJsonArray notes;
    for (const UserNotification &n :
         UserNotificationCenter::defaultUserNotificationCenter().scheduledNotifications())
        notes.append(QJsonObject{
            {QStringLiteral("title"), n.subtitle},
            {QStringLiteral("date"), n.deliveryDate.toString(Qt::ISODate)},
            {QStringLiteral("task"), n.userInfo.value(QStringLiteral("TASK_ID_KEY")).toString()}});
    out.insert(QStringLiteral("notifications"), notes);
    out.insert(QStringLiteral("urls"), QJsonArray::fromStringList(urls));
    out.insert(QStringLiteral("images"), CardProbe::images());
    out.insert(QStringLiteral("card"), CardProbe::card());
    out.insert(QStringLiteral("found"), QJsonArray::fromStringList(searchResults));
    QJsonArray alertList;
    for (const AlertRecord &a : alerts)
        alertList.append(
            QJsonObject{{QStringLiteral("title"), a.request.title},
                        {QStringLiteral("message"), a.request.message},
                        {QStringLiteral("buttons"), QJsonArray::fromStringList(a.request.buttons)},
                        {QStringLiteral("answer"), a.answer},
                        {QStringLiteral("front"), a.front}});
    out.insert(QStringLiteral("alerts"), alertList);
    out.insert(QStringLiteral("quit"), quit);
    if (exitMs >= 0)
        out.insert(QStringLiteral("exitMs"), exitMs);
    out.insert(QStringLiteral("errors"), QJsonArray::fromStringList(errors));
    return out;
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    QString root, fixture, now, geoFake, version;
    QSize size(1240, 780);
    QStringList steps;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--root") && i + 1 < args.size())
            root = args[++i];
        else if (a == QLatin1String("--fixture") && i + 1 < args.size())
            fixture = args[++i];
        else if (a == QLatin1String("--geo-fake") && i + 1 < args.size())
            geoFake = args[++i];
        else if (a == QLatin1String("--now") && i + 1 < args.size())
            now = args[++i];
        else if (a == QLatin1String("--version") && i + 1 < args.size())
            version = args[++i];
        else if (a == QLatin1String("--size") && i + 1 < args.size()) {
            const QStringList wh = args[++i].split(QLatin1Char('x'));
            size = QSize(wh.value(0).toInt(), wh.value(1).toInt());
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            QTextStream(stdout)
                << "usage: qm_probe [--root DIR] [--fixture FILE] [--size WxH] [--now ISO] [--geo-fake FILE] "
                   "[--version V] STEP...\n";
            return 0;
        } else
            steps << a;
    }

    std::unique_ptr<QTemporaryDir> temp;
    if (root.isEmpty()) {
        temp = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/qm_probe-XXXXXX"));
        root = temp->path();
    }
    QDir(root).mkpath(QStringLiteral("."));
    for (const char *sub : {"home", "config", "data", "cache", "runtime"})
        QDir(root).mkpath(QString::fromLatin1(sub));
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", QFile::encodeName(root + QStringLiteral("/home")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root + QStringLiteral("/cache")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root + QStringLiteral("/runtime")));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // No session bus: no real notifications or launcher signals leave the probe.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");

    Clock::pinSystemTimeZone();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmate"));
    QApplication::setOrganizationName(QStringLiteral("Quillmate"));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationVersion(version.isEmpty() ? QString::fromLatin1(MakerInfo::shortVersion)
                                                          : version);
    UserDefaults::standard().reload();
    AppWiring::installAppearance();

    if (!now.isEmpty())
        Clock::setFixed(QDateTime::fromString(now, Qt::ISODate));

    Probe probe;
    if (const QString geoError = LocationProbe::install(geoFake); !geoError.isEmpty())
        probe.errors << geoError;
    Alert::setAnswerer([&probe](const AlertRequest &r) { return probe.answerAlert(r); });
    Workspace::setOpener([&probe](const QUrl &url) {
        probe.urls << url.toString();
        return true;
    });

    AppWiring::install();
    CalendarProbe::install();
    MainWindowController::setSelectDelay(300);
    DetailPanelStack::setSlideDuration(0);
    // The fixture's "defaults" are the user's settings from before this launch.
    if (!fixture.isEmpty()) {
        QFile f(fixture);
        if (f.open(QIODevice::ReadOnly)) {
            const QJsonObject defaults =
                QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("defaults")).toObject();
            for (auto it = defaults.constBegin(); it != defaults.constEnd(); ++it)
                UserDefaults::standard().setValue(it.key(), it.value().toVariant());
        }
    }
    if (!probe.launch()) {
        // The app ended at launch, as it does for a store it cannot open.
        QTextStream(stdout) << QJsonDocument(probe.state()).toJson(QJsonDocument::Indented);
        Alert::setAnswerer(nullptr);
        probe.delegate.reset();
        StoreStacks::closeAll();
        return 2;
    }
    if (MainWindowController *w = probe.main())
        w->resize(size);

    if (!fixture.isEmpty()) {
        QFile f(fixture);
        if (!f.open(QIODevice::ReadOnly)) {
            probe.errors << QStringLiteral("cannot read fixture %1").arg(fixture);
        } else {
            QJsonObject json = QJsonDocument::fromJson(f.readAll()).object();
            json.remove(QStringLiteral("defaults"));
            probe.errors << FixtureLoader::load(StoreStacks::managedObjectContext(), json);
            if (StoreError err = DBWorker::saveContext(); err.failed())
                probe.errors << err.message;
            if (MainWindowController *w = probe.main()) {
                w->loadContactsGroup();
                w->outlineViewListItem()->reload(w->sidebarModel());
                w->countTasksBadge();
            }
            probe.delegate->badgeUpdata();
            // The store's content was replaced: every screen on show reloads.
            NotificationCenter::defaultCenter().post(QStringLiteral("iCloudChange"));
        }
    }
    Probe::settle(50);

    bool ok = true;
    for (const QString &s : steps) {
        if (!probe.step(s)) {
            probe.errors << QStringLiteral("step failed: %1").arg(s);
            ok = false;
        }
    }
    QTextStream(stdout) << QJsonDocument(probe.state()).toJson(QJsonDocument::Indented);
    Alert::setAnswerer(nullptr);
    probe.delegate.reset();
    StoreStacks::closeAll();
    return ok && probe.errors.isEmpty() ? 0 : 1;
}
