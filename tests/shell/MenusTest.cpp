#include "ShellFixture.h"

#include "platform/NotificationCenter.h"
#include "shell/app/AppDelegate.h"
#include "shell/help/MenuHelp.h"
#include "shell/main_window/OutlineViewExtended.h"
#include "shell/main_window/TabsViewController.h"
#include "shell/menus/CalendarMenuTarget.h"
#include "shell/menus/MainMenu.h"
#include "shell/menus/MenuEdit.h"
#include "shell/menus/MenuFile.h"
#include "shell/menus/MenuQuillmate.h"
#include "shell/menus/MenuValidation.h"
#include "shell/menus/MenuView.h"
#include "shell/menus/SubMenuCalendar.h"
#include "store/EntityNote.h"
#include "store/EntityTask.h"
#include "support/ContrastRatio.h"
#include "uikit/chrome/ButtonHome.h"
#include "uikit/chrome/GeneralWindow.h"
#include "uikit/chrome/SplitView.h"
#include "uikit/chrome/StandartWindowButtonsView.h"
#include "uikit/chrome/WindowButton.h"

#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QShortcut>
#include <cmath>

namespace
{

// A calendar screen that records what the menu asked of it.
class FakeCalendar : public TabsViewController, public CalendarMenuTarget
{
public:
    // The log belongs to the test and must outlive this screen, which is made and owned inside the
    // window.
    FakeCalendar(QWidget *parent, QStringList *calls) : TabsViewController(parent), m_calls(calls) {}
    void calendarToday() override { *m_calls << "today"; }
    void calendarDay() override { *m_calls << "day"; }
    void calendarWeek() override { *m_calls << "week"; }
    void calendarMonth() override { *m_calls << "month"; }
    void calendarNext() override { *m_calls << "next"; }
    void calendarPrevious() override { *m_calls << "previous"; }
    // Logs the day alone, so a date given with 12:00 still reads "goto 2026-07-04".
    void calendarGoToDate(const QDateTime &date) override
    {
        *m_calls << "goto " + date.date().toString(Qt::ISODate);
    }

private:
    QStringList *m_calls;
};

} // namespace

// New and calendar items need a main window controller. Opening the main window is off just when
// it exists and is visible. Save needs unsaved changes or a panel that holds edits, with or
// without a window.
TEST(MenuValidationTest, Table)
{
    using C = MenuCommand;
    // Rows with three flags leave panelHoldsEdits at its default. The Save row {true, true, false}
    // is expected to be off, so that default has to be false.
    struct Case {
        C command;
        MenuState state;
        bool enabled;
    } cases[] = {
        {C::NewTask, {false, false, false}, false},
        {C::NewTask, {true, false, false}, true},
        {C::CalendarToday, {false, false, true}, false},
        {C::CalendarGoToDate, {false, false, false}, false},
        {C::CalendarWeek, {true, true, false}, true},
        {C::CalendarPrevious, {true, false, false}, true},
        {C::OpenMainWindow, {true, true, false}, false},
        {C::OpenMainWindow, {true, false, false}, true},
        {C::OpenMainWindow, {false, false, false}, true},
        {C::Save, {true, true, false}, false},
        {C::Save, {true, true, true}, true},
        {C::Save, {false, false, true}, true},
        {C::Save, {true, true, false, true}, true},
        {C::Save, {false, false, true, true}, true},
        {C::Close, {false, false, false}, true},
        {C::Print, {false, false, false}, true},
        {C::SearchQuillmate, {false, false, false}, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MenuValidation::validate(c.command, c.state), c.enabled)
            << int(c.command) << " " << c.state.hasMainWindowController << c.state.mainWindowVisible
            << c.state.hasUnsavedChanges << c.state.panelHoldsEdits;

    using E = EditCommand;
    // A default state means that no text widget has the keyboard, which turns all seven edit
    // commands off.
    const EditState none;
    const EditState selected{true, false, true, true, false, true, false};
    // Cut and Paste change the text and are refused here, while Copy leaves it alone and stays on.
    const EditState readOnly{true, true, true, true, true, true, false};
    for (E e : {E::Undo, E::Redo, E::Cut, E::Copy, E::Paste, E::Delete, E::SelectAll})
        EXPECT_FALSE(MenuValidation::validate(e, none)) << "no text widget has the keyboard";
    EXPECT_TRUE(MenuValidation::validate(E::Cut, selected));
    EXPECT_FALSE(MenuValidation::validate(E::Redo, selected));
    EXPECT_FALSE(MenuValidation::validate(E::Cut, readOnly));
    EXPECT_FALSE(MenuValidation::validate(E::Paste, readOnly));
    EXPECT_TRUE(MenuValidation::validate(E::Copy, readOnly));
}

class MenusTest : public ShellFixture
{
protected:
    // The delegate goes first, while the lists and counters its screens write to still exist. The
    // static hooks are cleared next, because they capture this test or its locals and would
    // otherwise dangle in the next one.
    void TearDown() override
    {
        delegate.reset();
        SubMenuCalendar::goToDateSheetFactory = nullptr;
        SubMenuCalendar::delayMs = 100;
        AppDelegate::startWindowFactory = nullptr;
        ShellFixture::TearDown();
    }
    // Registers the three lists before the delegate exists, so that it can find them, and then
    // lets events run for up to two seconds until Home is shown.
    void launch()
    {
        // Capturing title by value copies just the pointer, which is enough because string
        // literals live as long as the program.
        for (const char *title : {"Home", "Inbox", "Calendar"})
            ListRegistry::registerList(
                QString::fromLatin1(title), [this, title](QWidget *parent, EntityContactGroup *) {
                    ++made[QString::fromLatin1(title)];
                    // The cast gives both returns the same type, which a lambda without a declared
                    // return type requires.
                    if (QLatin1String(title) == QLatin1String("Calendar"))
                        return static_cast<TabsViewController *>(new FakeCalendar(parent, &calls));
                    return new TabsViewController(parent);
                });
        delegate = std::make_unique<AppDelegate>();
        delegate->launch();
        ASSERT_TRUE(QTest::qWaitFor([&] { return main()->listTitle() == "Home"; }, 2000));
    }
    // Launches with a plain stand-in for the welcome window ("startWindow",
    // kept in welcome) and opens it.
    void launchToWelcome()
    {
        // Has to be in place before launch(). The window is kept in a QPointer, so welcome turns
        // null by itself if the app deletes the window.
        AppDelegate::startWindowFactory = [this] {
            welcome = new QWidget;
            welcome->setObjectName("startWindow");
            return welcome.data();
        };
        launch();
        main()->openWelcomeWindow();
    }
    // Like menu(), valid only after launch(), since there is no delegate before it.
    MainWindowController *main() const { return delegate->mainWindow(); }
    MainMenu &menu() const { return *delegate->mainMenu(); }
    // Asks the nearest ValidatedMenu above the action for a fresh answer. The action's own enabled
    // flag may date from the last time the menu was shown. An item under no such menu counts as
    // enabled.
    bool enabled(const QString &item) const
    {
        QAction *a = menu().item(item);
        for (QObject *o = a->parent(); o; o = o->parent())
            if (auto *m = qobject_cast<ValidatedMenu *>(o))
                return m->validateMenuItem(a);
        return true;
    }
    void trigger(const QString &item) { menu().item(item)->trigger(); }

    std::unique_ptr<AppDelegate> delegate;
    QPointer<QWidget> welcome;
    // How often each list screen was built, by title; an unchanged count proves that a screen was
    // reused.
    QHash<QString, int> made;
    QStringList calls;
};

// Builds the menus on their own and never launches, so there is no main window controller to act
// on.
TEST_F(MenusTest, WithoutMainWindowControllerNewTaskAndCalendarAreOff)
{
    MenuFile file;
    SubMenuCalendar calendar;
    EXPECT_FALSE(file.validateMenuItem(file.itemNew));
    EXPECT_TRUE(file.validateMenuItem(file.itemNewMainWindow));
    // Separators are actions too but stand for no command, so they are passed over.
    for (QAction *a : calendar.actions())
        if (!a->isSeparator())
            EXPECT_FALSE(calendar.validateMenuItem(a)) << a->objectName().toStdString();
    // A key equivalent of a disabled item does nothing.
    int posted = 0;
    QObject owner;
    NotificationCenter::defaultCenter().observe("AllDayCalendarCreateTask", &owner,
                                                [&](const Notification &) { ++posted; });
    // Triggers the action directly, as a key press would, with no showing of the menu beforehand
    // to gray it out.
    file.itemNew->trigger();
    EXPECT_EQ(posted, 0);
}

TEST_F(MenusTest, MenusAreOnTheMainWindowWithTheirTitles)
{
    launch();
    const QMenuBar *bar = main()->findChild<QMenuBar *>("mainMenu");
    ASSERT_NE(bar, nullptr);
    QStringList titles;
    for (QAction *a : bar->actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{"Quillmate", "File", "Edit", "View", "Help"}));
    EXPECT_EQ(menu().item("itemPrint")->text(), "Print...");
    EXPECT_EQ(menu().item("itemSearchQuillmate")->shortcut(), QKeySequence("Ctrl+F"));
    EXPECT_EQ(menu().item("itemNew")->shortcut(), QKeySequence("Ctrl+N"));
    // The same item becomes enabled once the main window is hidden, as the welcome window test
    // shows.
    EXPECT_FALSE(enabled("itemNewMainWindow")) << "the main window is visible";
    EXPECT_TRUE(enabled("itemNew"));
    // The bar lies over the top of the window, so the content has to be moved down by exactly its
    // height.
    EXPECT_EQ(main()->splitViewMain()->y(), MainMenu::topInset(main())) << "the content starts under the bar";
}

// The item exists from the start but joins the menu at the first aboutToShow, together with a
// separator. That makes two new actions, at positions 2 and 3.
TEST_F(MenusTest, UpdateItemIsAddedOnceWhenTheMenuFirstShows)
{
    launch();
    MenuQuillmate *app = menu().menuQuillmate;
    const int before = app->actions().size();
    EXPECT_FALSE(app->actions().contains(app->itemCheckUpdates));
    emit app->aboutToShow();
    // Must hold before actions()[2] and [3] are read.
    ASSERT_EQ(app->actions().size(), before + 2);
    EXPECT_TRUE(app->actions()[2]->isSeparator());
    EXPECT_EQ(app->actions()[3], app->itemCheckUpdates);
    EXPECT_EQ(app->itemCheckUpdates->text(), "Check for Updates...");
    // A second showing must find the item already there; adding it again would give before + 4.
    emit app->aboutToShow();
    EXPECT_EQ(app->actions().size(), before + 2);
}

// The order matters to whoever listens for KeySave: the store has to be saved by the time the
// notification arrives.
TEST_F(MenusTest, SaveFollowsUnsavedChangesAndSavesBeforeKeySave)
{
    launch();
    EXPECT_FALSE(enabled("itemSave"));
    store()->create<EntityNote>();
    EXPECT_TRUE(enabled("itemSave"));
    // Starts false, so the test also fails if KeySave is never posted.
    bool cleanAtKeySave = false;
    QObject owner;
    NotificationCenter::defaultCenter().observe(
        "KeySave", &owner, [&](const Notification &) { cleanAtKeySave = !store()->hasChanges(); });
    trigger("itemSave");
    EXPECT_TRUE(cleanAtKeySave);
    EXPECT_FALSE(enabled("itemSave"));
}

// Qt does not fire the shortcut of a disabled action, so an item grayed out while its menu was
// open must be reachable again once the menu is closed.
TEST_F(MenusTest, KeyEquivalentReachesAnItemDisabledAtTheLastShowing)
{
    launch();
    MenuFile *file = menu().menuFile;
    emit file->aboutToShow();
    EXPECT_FALSE(file->itemSave->isEnabled());
    emit file->aboutToHide();
    // The change comes after the menu has closed, so no further showing can refresh the item
    // before the key is pressed.
    store()->create<EntityNote>();
    main()->activateWindow();
    // Shortcuts are matched against the active window, so it is set outright and does not depend
    // on the window system.
    QApplication::setActiveWindow(main());
    QTest::keyClick(main(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(store()->hasChanges()) << "Ctrl+S saved";
}

// The presets span the whole of the fixture's day, from 00:00:00 to 23:59:59 on March 11.
TEST_F(MenusTest, NewTaskIsAnAllDayTaskOverToday)
{
    bool allDay = false;
    QDateTime start, due;
    // Stands in for the real window and copies the presets out. The locals it captures are read
    // right after the trigger, so the factory has to run within it.
    PanelFactories::newTaskWindow = [&](const NewTaskPresets &p) {
        allDay = p.type == TaskType::ToDo;
        start = p.start;
        due = p.due;
        return new QWidget;
    };
    launch();
    trigger("itemNew");
    EXPECT_TRUE(allDay);
    EXPECT_EQ(start, QDateTime(QDate(2026, 3, 11), QTime(0, 0)));
    EXPECT_EQ(due, QDateTime(QDate(2026, 3, 11), QTime(23, 59, 59)));
    // The app hands back the plain widget made by the factory, and the test disposes of it.
    delete main()->windowNewTask();
}

// An item chosen from another list first switches to the calendar and drives it after a delay.
// With the calendar already shown, it acts at once and builds nothing.
TEST_F(MenusTest, CalendarItemsShowTheCalendarThenDriveIt)
{
    launch();
    main()->selectSidebarItem(SidebarItem{"Inbox"});
    ASSERT_EQ(main()->listTitle(), "Inbox");
    // Short enough to keep the test quick. The check that nothing was called yet still holds,
    // because the timer cannot fire before qWaitFor runs the events.
    SubMenuCalendar::delayMs = 30;
    trigger("itemWeek");
    EXPECT_EQ(main()->listTitle(), "Calendar");
    EXPECT_TRUE(calls.isEmpty()) << "Week waits";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !calls.isEmpty(); }, 1000));
    EXPECT_EQ(calls, QStringList{"week"});

    // Remembered rather than assumed to be 1, so the check below is purely about a further
    // rebuild.
    const int calendars = made.value("Calendar");
    trigger("itemToday");
    EXPECT_EQ(calls.last(), "today") << "acts at once";
    EXPECT_EQ(made.value("Calendar"), calendars) << "the shown calendar is not made again";
    trigger("itemPrevious");
    EXPECT_EQ(calls.last(), "previous");
}

TEST_F(MenusTest, GoToDateSheetIsOneAndItsDateReachesTheCalendar)
{
    int sheets = 0;
    // Keeps the action the menu gave to the sheet, so the test can call it as if a date had been
    // picked.
    std::function<void(const QDateTime &)> show;
    SubMenuCalendar::goToDateSheetFactory = [&](QWidget *, std::function<void(const QDateTime &)> action) {
        ++sheets;
        show = action;
        return new QWidget;
    };
    launch();
    trigger("itemGoToDate");
    trigger("itemGoToDate");
    EXPECT_EQ(sheets, 1) << "an open sheet is brought to the front";
    // Starts from Home, yet the date arrives within this call, without the wait that Week needs
    // after switching lists.
    show(QDateTime(QDate(2026, 7, 4), QTime(12, 0)));
    EXPECT_EQ(main()->listTitle(), "Calendar");
    EXPECT_EQ(calls, QStringList{"goto 2026-07-04"});
    delete menu().menuView->subMenuCalendar->goToDateWindowController();
}

TEST_F(MenusTest, PreferencesWindowIsReusedWhileOpen)
{
    launch();
    trigger("itemPreferences");
    // A QPointer, because the window may be deleted once closed, and a raw pointer would then
    // dangle in the comparisons below.
    QPointer<QWidget> first = menu().menuQuillmate->setiingsWindowController();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->windowTitle(), "Preferences");
    trigger("itemPreferences");
    EXPECT_EQ(menu().menuQuillmate->setiingsWindowController(), first) << "the open window, not a new one";
    // The next trigger follows with no events run in between, so a window that is closed but
    // perhaps not yet deleted must not be reused.
    first->close();
    trigger("itemPreferences");
    ASSERT_TRUE(menu().menuQuillmate->setiingsWindowController());
    EXPECT_NE(menu().menuQuillmate->setiingsWindowController(), first) << "a closed window is made anew";
    // Lets pending events of both windows run before the second one is deleted.
    QApplication::processEvents();
    delete menu().menuQuillmate->setiingsWindowController();
}

// While the welcome window is up, the main window exists but is hidden, which is the state in
// which this item is enabled.
TEST_F(MenusTest, OpenMainWindowClosesTheWelcomeWindowAndKeepsTheStore)
{
    launchToWelcome();
    ASSERT_TRUE(welcome && welcome->isVisible());
    EXPECT_NE(welcome->findChild<QMenuBar *>("mainMenu"), nullptr) << "the welcome window has the menus too";
    EXPECT_FALSE(main()->isVisible());
    EXPECT_TRUE(enabled("itemNewMainWindow"));
    // Chosen before the item is triggered, so the last line can check that opening the window
    // leaves the stored choice at 0.
    StoreStacks::switchTo(StoreStacks::User);
    trigger("itemNewMainWindow");
    EXPECT_FALSE(welcome->isVisible());
    EXPECT_TRUE(main()->isVisible());
    EXPECT_EQ(UserDefaults::standard().integerForKey("valueSwitchDatabase"), 0);
}

TEST_F(MenusTest, HideMinimisesEveryWindowAndEditActsOnTheFocusedField)
{
    launch();
    // A bare window the app knows nothing about; hiding has to reach it too.
    QWidget other;
    other.show();
    trigger("itemHidePOP");
    EXPECT_TRUE(main()->isMinimized());
    EXPECT_TRUE(other.isMinimized());
    // The field needs an active, shown window to hold the keyboard, so the minimised one is
    // brought back first.
    main()->showNormal();

    QLineEdit *field = main()->findChild<QLineEdit *>("mainSearchField");
    ASSERT_NE(field, nullptr);
    QApplication::setActiveWindow(main());
    field->setFocus();
    // setText clears the field's selection and undo history. So Cut is off at first, and the later
    // Undo can only bring back what Delete removed.
    field->setText("plan & review");
    EXPECT_TRUE(enabled("itemSelectAll"));
    EXPECT_FALSE(enabled("itemCut")) << "nothing selected";
    trigger("itemSelectAll");
    EXPECT_EQ(field->selectedText(), "plan & review");
    EXPECT_TRUE(enabled("itemDelete"));
    trigger("itemDelete");
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(enabled("itemUndo"));
    trigger("itemUndo");
    EXPECT_EQ(field->text(), "plan & review");
}

// When two enabled shortcuts match the same key, Qt reports the press as ambiguous and runs
// neither action. Each key must therefore have a single owner across the menus and the widgets of
// all windows.
TEST_F(MenusTest, EveryKeyEquivalentBelongsToExactlyOneActionInEveryWindow)
{
    launchToWelcome();
    main()->show();

    const struct {
        const char *keys;
        const char *item;
    } table[] = {
        {"Ctrl+Q", "itemQuit"},
        {"Ctrl+,", "itemPreferences"},
        {"Ctrl+H", "itemHidePOP"},
        {"Ctrl+N", "itemNew"},
        {"Ctrl+0", "itemNewMainWindow"},
        {"Ctrl+W", "itemClose"},
        {"Ctrl+S", "itemSave"},
        {"Ctrl+P", "itemPrint"},
        {"Ctrl+Z", "itemUndo"},
        {"Ctrl+Shift+Z", "itemRedo"},
        {"Ctrl+X", "itemCut"},
        {"Ctrl+C", "itemCopy"},
        {"Ctrl+V", "itemPaste"},
        {"Ctrl+A", "itemSelectAll"},
        {"Ctrl+F", "itemSearchQuillmate"},
        {"F11", "itemEnterFullScreen"},
        {"Ctrl+T", "itemToday"},
        {"Ctrl+Shift+T", "itemGoToDate"},
        {"Ctrl+1", "itemDay"},
        {"Ctrl+2", "itemWeek"},
        {"Ctrl+3", "itemMonth"},
        {"Ctrl+Right", "itemNext"},
        {"Ctrl+Left", "itemPrevious"},
        {"F1", "itemHelp"},
        {"Ctrl+/", "itemKeyboardShortcuts"},
    };
    // Every shortcut of the app: the menus' items and whatever a window or
    // one of its widgets carries of its own.
    QMultiHash<QString, QString> owners;
    // The same action can turn up in allItems() and again below a window. Tracking the object
    // rather than its name counts it once, while two different objects with the same key still
    // count as two.
    QSet<QObject *> seen;
    const auto note = [&](QObject *owner, const QKeySequence &keys) {
        // Actions without a shortcut are left out, or they would all share the empty key.
        if (!keys.isEmpty() && !seen.contains(owner)) {
            seen.insert(owner);
            owners.insert(keys.toString(), owner->objectName());
        }
    };
    for (QAction *a : menu().allItems())
        note(a, a->shortcut());
    // Takes in the hidden widgets as well, since findChildren goes through the whole tree whatever
    // is visible.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        for (QAction *a : top->findChildren<QAction *>())
            note(a, a->shortcut());
        // Keys set through QShortcut objects are not actions, but they compete for the same
        // presses.
        for (QShortcut *s : top->findChildren<QShortcut *>())
            note(s, s->key());
    }
    for (const auto &row : table) {
        SCOPED_TRACE(row.keys);
        // Both sides use QKeySequence's own spelling, so the strings are comparable. No owner, a
        // wrong one or a second one all make the lists differ.
        EXPECT_EQ(owners.values(QKeySequence(QString::fromLatin1(row.keys)).toString()),
                  QStringList{QString::fromLatin1(row.item)});
        QAction *item = menu().item(QString::fromLatin1(row.item));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->shortcutContext(), Qt::ApplicationShortcut) << "it works in every window";
    }
    // Also covers shortcuts that are not in the table above: they may exist, but with one owner.
    for (const QString &keys : owners.uniqueKeys())
        EXPECT_EQ(owners.count(keys), 1) << keys.toStdString() << " has more than one owner";
}

// The two alerts are the visible trace of one quit attempt. Had the key started the quit twice,
// there would be more.
TEST_F(MenusTest, CtrlQRunsTheQuitRoadOnceFromEveryWindow)
{
    launchToWelcome();
    GeneralWindow secondary;
    secondary.setObjectName("secondary");
    makeSavesFail(); // the quit road then asks, and Cancel keeps the app

    for (QWidget *window :
         {static_cast<QWidget *>(main()), welcome.data(), static_cast<QWidget *>(&secondary)}) {
        SCOPED_TRACE(window->objectName().toStdString());
        window->show();
        window->raise();
        QApplication::setActiveWindow(window);
        // The list of alerts keeps growing over the three windows, so each round counts from its
        // own start.
        const int before = int(alerts.shown().size());
        // Both answers are given ahead, because the alerts come up while keyClick is still
        // running.
        alerts.answer(QStringLiteral("OK"));
        alerts.answer(QStringLiteral("Cancel"));
        QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
        ASSERT_EQ(int(alerts.shown().size()), before + 2);
        EXPECT_EQ(alerts.shown().last().title, "Could not save changes while quitting. Quit anyway?");
    }
}

// Checks eight surfaces: the bar on two windows, five menus and the calendar submenu. For each,
// three text roles on three grounds, active and disabled, make 18 pairs, and the highlighted text
// makes one more.
TEST_F(MenusTest, MenuBarAndMenusAreLightAndReadableOnEveryWindow)
{
    launchToWelcome();
    ASSERT_TRUE(welcome);
    QList<QWidget *> surfaces;
    for (QWidget *window : {static_cast<QWidget *>(main()), welcome.data()})
        surfaces << window->findChild<QMenuBar *>("mainMenu");
    for (QMenu *m : {static_cast<QMenu *>(menu().menuQuillmate), static_cast<QMenu *>(menu().menuFile),
                     static_cast<QMenu *>(menu().menuEdit), static_cast<QMenu *>(menu().menuView),
                     static_cast<QMenu *>(menu().menuHelp)})
        surfaces << m;
    surfaces << menu().menuView->subMenuCalendar;
    for (QWidget *surface : surfaces) {
        // findChild gives null when a window has no bar, and the palette is read from the pointer
        // next.
        ASSERT_NE(surface, nullptr);
        SCOPED_TRACE(surface->objectName().toStdString());
        const QPalette p = surface->palette();
        // Tries all combinations, so the result does not depend on which role a style picks for a
        // bar or a menu.
        for (QPalette::ColorRole ground : {QPalette::Window, QPalette::Base, QPalette::Button})
            for (QPalette::ColorRole text : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
                EXPECT_GE(contrastRatio(p.color(QPalette::Active, text), p.color(QPalette::Active, ground)),
                          4.5);
                EXPECT_GE(
                    contrastRatio(p.color(QPalette::Disabled, text), p.color(QPalette::Disabled, ground)),
                    3.0);
            }
        EXPECT_GE(contrastRatio(p.color(QPalette::Active, QPalette::HighlightedText),
                                p.color(QPalette::Active, QPalette::Highlight)),
                  4.5);
        EXPECT_EQ(surface->font().family(), "Inter");
    }
    // The first surface is the main window's bar, which was added before the others.
    EXPECT_TRUE(surfaces.first()->autoFillBackground()) << "the bar paints its own ground";
}

// Walks into full screen by the menu item and out by the strip's button, taking the same snapshot
// at each stop, so the last one must equal the first.
TEST_F(MenusTest, FullScreenKeepsTheWindowButtonsAndTheItemSaysWhatItWillDo)
{
    launch();
    QApplication::setActiveWindow(main());
    StandartWindowButtonsView *buttons = main()->standartWindowButtonsView();
    QWidget *strip = main()->fullScreenTitleBar();
    ASSERT_TRUE(buttons && strip);
    // Returns the item's text, the x of the start page button, whether the strip shows, and where
    // the three window buttons sit. The menu's aboutToShow is emitted first because the text is
    // brought up to date then.
    const auto state = [&] {
        emit menu().menuView->aboutToShow();
        QStringList out{menu().item("itemEnterFullScreen")->text(),
                        QString::number(main()->startPageButton()->x()),
                        strip->isVisible() ? "strip" : "no strip"};
        for (int kind = 0; kind < 3; ++kind) {
            WindowButton *b = main()->standardWindowButton(kind);
            out << (b->parentWidget() == strip     ? "in strip"
                    : b->parentWidget() == buttons ? "in bar"
                                                   : "elsewhere");
            // Marks a button that sits in the right parent but cannot be seen, so that it does not
            // pass as present.
            if (!b->isVisible())
                out.last() += " hidden";
        }
        return out;
    };
    // Measured once before the change; the menu bar keeps its height, so strip and content are
    // both placed from it.
    const int top = MainMenu::topInset(main());
    EXPECT_EQ(state(), (QStringList{"Enter Full Screen", "75", "no strip", "in bar", "in bar", "in bar"}));
    EXPECT_EQ(main()->splitViewMain()->y(), top);

    trigger("itemEnterFullScreen");
    ASSERT_TRUE(main()->mn_isFullScreen());
    EXPECT_EQ(state(), (QStringList{"Exit Full Screen", "10", "strip", "in strip", "in strip", "in strip"}));
    EXPECT_EQ(strip->y(), top);
    EXPECT_EQ(main()->splitViewMain()->y(), top + strip->height()) << "the content starts below the strip";

    // The strip's zoom button leaves full screen as the menu item does.
    main()->standardWindowButton(2)->click();
    EXPECT_FALSE(main()->mn_isFullScreen());
    EXPECT_EQ(state(), (QStringList{"Enter Full Screen", "75", "no strip", "in bar", "in bar", "in bar"}));
    EXPECT_EQ(main()->splitViewMain()->y(), top);
}

// With the keyboard outside a text field, the same two items step through saved store changes.
// Both directions save by themselves and post one iCloudChange.
TEST_F(MenusTest, UndoAndRedoActOnTheStoreWhenNoFieldHasTheKeyboard)
{
    launch();
    auto *task = store()->create<EntityTask>();
    task->setTitle("Report");
    task->setStatus(TaskStatus::Open);
    // Saves the new task as a starting point, so the status change below is a step of its own and
    // undoing it leaves the task in place.
    ASSERT_TRUE((store()->save()).ok());
    // Runs what the first save left pending before the observer exists, so it is not counted as a
    // reload.
    QApplication::processEvents();
    int reloads = 0;
    QObject owner;
    NotificationCenter::defaultCenter().observe("iCloudChange", &owner,
                                                [&](const Notification &) { ++reloads; });

    // The sidebar list is not a text widget, so Undo goes to the store and not to a field.
    main()->outlineViewListItem()->setFocus();
    task->setStatus(TaskStatus::Done);
    ASSERT_TRUE((store()->save()).ok());
    QApplication::processEvents();
    EXPECT_TRUE(enabled("itemUndo"));
    EXPECT_FALSE(enabled("itemRedo"));

    trigger("itemUndo");
    EXPECT_EQ(task->status(), TaskStatus::Open);
    EXPECT_FALSE(store()->hasChanges()) << "saved through the usual save";
    // One reload for the undo; the redo below brings the total to two.
    EXPECT_EQ(reloads, 1);
    EXPECT_TRUE(enabled("itemRedo"));

    trigger("itemRedo");
    EXPECT_EQ(task->status(), TaskStatus::Done);
    EXPECT_FALSE(store()->hasChanges());
    EXPECT_EQ(reloads, 2);

    // A store switch leaves nothing to undo.
    main()->changeDataBase();
    EXPECT_FALSE(enabled("itemUndo"));
    EXPECT_FALSE(enabled("itemRedo"));
}
