#include "ShellFixture.h"

#include "platform/NotificationCenter.h"
#include "shell/app/AppDelegate.h"
#include "shell/main_window/OutlineViewExtended.h"
#include "shell/main_window/TabsViewController.h"
#include "shell/menus/CalendarMenuTarget.h"
#include "shell/menus/MainMenu.h"
#include "shell/menus/MenuFile.h"
#include "shell/menus/MenuQuillmate.h"
#include "shell/menus/MenuValidation.h"
#include "shell/menus/MenuView.h"
#include "shell/menus/SubMenuCalendar.h"
#include "store/EntityNote.h"
#include "uikit/chrome/SplitView.h"

#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>

namespace
{

// A calendar screen that records what the menu asked of it.
class FakeCalendar : public TabsViewController, public CalendarMenuTarget
{
public:
    FakeCalendar(QWidget *parent, QStringList *calls) : TabsViewController(parent), m_calls(calls) {}
    void calendarToday() override { *m_calls << "today"; }
    void calendarDay() override { *m_calls << "day"; }
    void calendarWeek() override { *m_calls << "week"; }
    void calendarMonth() override { *m_calls << "month"; }
    void calendarNext() override { *m_calls << "next"; }
    void calendarPrevious() override { *m_calls << "previous"; }
    void calendarGoToDate(const QDateTime &date) override
    {
        *m_calls << "goto " + date.date().toString(Qt::ISODate);
    }

private:
    QStringList *m_calls;
};

} // namespace

TEST(MenuValidationTest, Table)
{
    using C = MenuCommand;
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
        {C::Close, {false, false, false}, true},
        {C::Print, {false, false, false}, true},
        {C::SearchQuillmate, {false, false, false}, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MenuValidation::validate(c.command, c.state), c.enabled)
            << int(c.command) << " " << c.state.hasMainWindowController << c.state.mainWindowVisible
            << c.state.hasUnsavedChanges;

    using E = EditCommand;
    const EditState none;
    const EditState selected{true, false, true, true, false, true, false};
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
    void TearDown() override
    {
        delegate.reset();
        MenuQuillmate::settingsWindowFactory = nullptr;
        SubMenuCalendar::goToDateSheetFactory = nullptr;
        SubMenuCalendar::delayMs = 100;
        AppDelegate::startWindowFactory = nullptr;
        ShellFixture::TearDown();
    }
    void launch()
    {
        for (const char *title : {"Home", "Inbox", "Calendar"})
            ListRegistry::registerList(
                QString::fromLatin1(title), [this, title](QWidget *parent, EntityContactGroup *) {
                    ++made[QString::fromLatin1(title)];
                    if (QLatin1String(title) == QLatin1String("Calendar"))
                        return static_cast<TabsViewController *>(new FakeCalendar(parent, &calls));
                    return new TabsViewController(parent);
                });
        delegate = std::make_unique<AppDelegate>();
        delegate->launch();
        ASSERT_TRUE(QTest::qWaitFor([&] { return main()->listTitle() == "Home"; }, 2000));
    }
    MainWindowController *main() const { return delegate->mainWindow(); }
    MainMenu &menu() const { return *delegate->mainMenu(); }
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
    QHash<QString, int> made;
    QStringList calls;
};

TEST_F(MenusTest, WithoutMainWindowControllerNewTaskAndCalendarAreOff)
{
    MenuFile file;
    SubMenuCalendar calendar;
    EXPECT_FALSE(file.validateMenuItem(file.itemNew));
    EXPECT_TRUE(file.validateMenuItem(file.itemNewMainWindow));
    for (QAction *a : calendar.actions())
        if (!a->isSeparator())
            EXPECT_FALSE(calendar.validateMenuItem(a)) << a->objectName().toStdString();
    // A key equivalent of a disabled item does nothing.
    int posted = 0;
    QObject owner;
    NotificationCenter::defaultCenter().observe("AllDayCalendarCreateTask", &owner,
                                                [&](const Notification &) { ++posted; });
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
    EXPECT_FALSE(enabled("itemNewMainWindow")) << "the main window is visible";
    EXPECT_TRUE(enabled("itemNew"));
    EXPECT_EQ(main()->splitViewMain()->y(), MainMenu::topInset(main())) << "the content starts under the bar";
}

TEST_F(MenusTest, UpdateItemIsAddedOnceWhenTheMenuFirstShows)
{
    launch();
    MenuQuillmate *app = menu().menuQuillmate;
    const int before = app->actions().size();
    EXPECT_FALSE(app->actions().contains(app->itemCheckUpdates));
    emit app->aboutToShow();
    ASSERT_EQ(app->actions().size(), before + 2);
    EXPECT_TRUE(app->actions()[2]->isSeparator());
    EXPECT_EQ(app->actions()[3], app->itemCheckUpdates);
    EXPECT_EQ(app->itemCheckUpdates->text(), "Check for Updates...");
    emit app->aboutToShow();
    EXPECT_EQ(app->actions().size(), before + 2);
}

TEST_F(MenusTest, SaveFollowsUnsavedChangesAndSavesBeforeKeySave)
{
    launch();
    EXPECT_FALSE(enabled("itemSave"));
    store()->create<EntityNote>();
    EXPECT_TRUE(enabled("itemSave"));
    bool cleanAtKeySave = false;
    QObject owner;
    NotificationCenter::defaultCenter().observe(
        "KeySave", &owner, [&](const Notification &) { cleanAtKeySave = !store()->hasChanges(); });
    trigger("itemSave");
    EXPECT_TRUE(cleanAtKeySave);
    EXPECT_FALSE(enabled("itemSave"));
}

TEST_F(MenusTest, KeyEquivalentReachesAnItemDisabledAtTheLastShowing)
{
    launch();
    MenuFile *file = menu().menuFile;
    emit file->aboutToShow();
    EXPECT_FALSE(file->itemSave->isEnabled());
    emit file->aboutToHide();
    store()->create<EntityNote>();
    main()->activateWindow();
    QApplication::setActiveWindow(main());
    QTest::keyClick(main(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(store()->hasChanges()) << "Ctrl+S saved";
}

TEST_F(MenusTest, NewTaskIsAnAllDayTaskOverToday)
{
    bool allDay = false;
    QDateTime start, due;
    PanelFactories::newTaskWindow = [&](const NewTaskPresets &p) {
        allDay = p.type == 0;
        start = p.start;
        due = p.due;
        return new QWidget;
    };
    launch();
    trigger("itemNew");
    EXPECT_TRUE(allDay);
    EXPECT_EQ(start, QDateTime(QDate(2026, 3, 11), QTime(0, 0)));
    EXPECT_EQ(due, QDateTime(QDate(2026, 3, 11), QTime(23, 59, 59)));
    delete main()->windowNewTask();
}

TEST_F(MenusTest, CalendarItemsShowTheCalendarThenDriveIt)
{
    launch();
    main()->selectSidebarItem(SidebarItem{"Inbox"});
    ASSERT_EQ(main()->listTitle(), "Inbox");
    SubMenuCalendar::delayMs = 30;
    trigger("itemWeek");
    EXPECT_EQ(main()->listTitle(), "Calendar");
    EXPECT_TRUE(calls.isEmpty()) << "Week waits";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !calls.isEmpty(); }, 1000));
    EXPECT_EQ(calls, QStringList{"week"});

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
    show(QDateTime(QDate(2026, 7, 4), QTime(12, 0)));
    EXPECT_EQ(main()->listTitle(), "Calendar");
    EXPECT_EQ(calls, QStringList{"goto 2026-07-04"});
    delete menu().menuView->subMenuCalendar->goToDateWindowController();
}

TEST_F(MenusTest, PreferencesWindowIsReusedWhileOpen)
{
    int windows = 0;
    MenuQuillmate::settingsWindowFactory = [&] {
        ++windows;
        return new QWidget;
    };
    launch();
    trigger("itemPreferences");
    QPointer<QWidget> first = menu().menuQuillmate->setiingsWindowController();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->windowTitle(), "Preferences");
    trigger("itemPreferences");
    EXPECT_EQ(windows, 1);
    first->close();
    trigger("itemPreferences");
    EXPECT_EQ(windows, 2);
    QApplication::processEvents();
    delete menu().menuQuillmate->setiingsWindowController();
}

TEST_F(MenusTest, OpenMainWindowClosesTheWelcomeWindowAndKeepsTheStore)
{
    QPointer<QWidget> welcome;
    AppDelegate::startWindowFactory = [&] {
        welcome = new QWidget;
        welcome->setObjectName("startWindow");
        return welcome.data();
    };
    launch();
    main()->openWelcomeWindow();
    ASSERT_TRUE(welcome && welcome->isVisible());
    EXPECT_NE(welcome->findChild<QMenuBar *>("mainMenu"), nullptr) << "the welcome window has the menus too";
    EXPECT_FALSE(main()->isVisible());
    EXPECT_TRUE(enabled("itemNewMainWindow"));
    StoreStacks::switchTo(StoreStacks::User);
    trigger("itemNewMainWindow");
    EXPECT_FALSE(welcome->isVisible());
    EXPECT_TRUE(main()->isVisible());
    EXPECT_EQ(UserDefaults::standard().integerForKey("valueSwitchDatabase"), 0);
}

TEST_F(MenusTest, HideMinimisesEveryWindowAndEditActsOnTheFocusedField)
{
    launch();
    QWidget other;
    other.show();
    trigger("itemHidePOP");
    EXPECT_TRUE(main()->isMinimized());
    EXPECT_TRUE(other.isMinimized());
    main()->showNormal();

    QLineEdit *field = main()->findChild<QLineEdit *>("mainSearchField");
    ASSERT_NE(field, nullptr);
    QApplication::setActiveWindow(main());
    field->setFocus();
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
