/*
 * Drives the sidebar through a real main window and checks what the user would see: rows, badges,
 * the highlighted row, the list on show and its toolbar. A test registers FakeList factories under
 * list titles, opens the window, then selects rows by call, click or key. The factories count the
 * lists made per title and the lists count their clean-ups, so switching can be checked after a
 * list is gone. Store records come from helpers that insert without saving. Opening Home,
 * releasing old lists and starting a row edit finish in the event loop, so tests poll for them.
 */
#include "ShellFixture.h"
#include "support/TaskValueArg.h"

#include "model/QMContactGroup.h"
#include "platform/NotificationCenter.h"
#include "platform/objectstore/StoreUndoLog.h"
#include "shell/app/StoreUndo.h"
#include "shell/main_window/OutlineViewExtended.h"
#include "shell/main_window/SidebarDelegate.h"
#include "shell/main_window/TabsViewController.h"
#include "store/DBWorker.h"
#include "store/EntityContactGroup.h"
#include "store/EntityTask.h"

#include "uikit/chrome/BackgroundViews.h"
#include "uikit/chrome/ChengedToolBar.h"

#include <QLineEdit>
#include <QPointer>

namespace
{

// A list screen that counts its clean-up.
class FakeList : public TabsViewController
{
public:
    // The counter lives outside the list, so the count can still be read once the list is deleted.
    FakeList(QWidget *parent, int *cleared) : TabsViewController(parent), m_cleared(cleared) {}
    // The toolbar may have been moved to another parent while on show, and then the QWidget
    // destructor would not reach it. If it is already gone the QPointer is null and the delete
    // does nothing.
    ~FakeList() override { delete m_toolbar.data(); }
    void clearController() override { ++*m_cleared; }
    QWidget *toolBarView() override
    {
        // Made on first request and kept, so repeated calls return the same widget. The tests
        // compare this pointer with the one in the window's toolbar slot.
        if (!m_toolbar)
            m_toolbar = new QWidget(this);
        return m_toolbar;
    }
    // The record the factory was called with; null when the plain People row is shown, which is
    // how tests tell the two uses apart.
    EntityContactGroup *group = nullptr;

private:
    int *m_cleared;
    QPointer<QWidget> m_toolbar;
};

// Titles of the rows under one top row, in model order. A group row is named by its record,
// because its item may carry an empty title.
QStringList childTitles(const SidebarModel &model, const QString &top)
{
    QStringList out;
    for (const SidebarItem &i : model.children(top))
        out << (i.group ? i.group->title() : i.title);
    return out;
}

} // namespace

class SidebarTest : public ShellFixture
{
protected:
    // The window has to go before the base class closes the store, since its rows and lists hold
    // pointers to records. In tests that never opened a window the pointer is null and the delete
    // does nothing.
    void TearDown() override
    {
        delete window.data();
        ShellFixture::TearDown();
    }
    // Shows a new window and runs the events already waiting. That does not promise that Home is
    // open yet, so tests that depend on it poll listTitle(). The pointer is simply overwritten, so
    // an earlier window must be deleted first.
    MainWindowController *open()
    {
        window = new MainWindowController;
        window->show();
        QApplication::processEvents();
        return window;
    }
    // Inserts a group without saving it; a test that later expects no pending changes has to save
    // first. The filter has three states, and std::nullopt leaves it unset.
    EntityContactGroup *group(const QString &title, std::optional<bool> filter)
    {
        auto *g = store()->create<EntityContactGroup>();
        g->setTitle(title);
        g->setUseGeneralFilter(filter);
        return g;
    }
    // Registers a counting factory for each title. Group rows also use the "People" factory, with
    // the group as second argument, so their counts land under "People" too.
    void registerLists(const QStringList &titles)
    {
        // The title is captured by value because the factory runs long after this loop has ended.
        for (const QString &t : titles)
            ListRegistry::registerList(t, [this, t](QWidget *parent, EntityContactGroup *g) {
                auto *list = new FakeList(parent, &cleared[t]);
                list->setObjectName(t);
                list->group = g;
                made[t]++;
                return list;
            });
    }
    // Inserts an unsaved task. Plain integers are accepted as the type, and an invalid QDateTime
    // stands for a task without a due date.
    EntityTask *task(TaskTypeArg type, const QDateTime &due)
    {
        auto *t = store()->create<EntityTask>();
        t->setType(type);
        t->setDueDate(due);
        return t;
    }

    // Becomes null by itself when the window is destroyed, so TearDown cannot delete it twice.
    QPointer<MainWindowController> window;
    // Clean-ups per registered title, summed over all lists made for that title.
    QHash<QString, int> cleared;
    // Factory calls per registered title; a value above one means that a list was built anew.
    QHash<QString, int> made;
};

// Beta is created before Alpha and stays before it: groups follow the two fixed contact rows in
// creation order, not by name.
TEST_F(SidebarTest, RowsAndGroupsInTheirOrder)
{
    group(QStringLiteral("Beta"), false);
    group(QStringLiteral("Alpha"), true);
    group(QStringLiteral("Gamma"), std::nullopt);
    SidebarModel model;
    model.loadContactsGroup();
    EXPECT_EQ(model.dataKeyArray(),
              (QStringList{"Home", "Projects", "Contacts", "Tasks", "Calendar", "Notes"}));
    EXPECT_EQ(childTitles(model, QStringLiteral("Tasks")),
              (QStringList{"Inbox", "Today", "Scheduled", "Someday", "Categories", "Delegated", "Not Done",
                           "Done"}));
    EXPECT_EQ(childTitles(model, QStringLiteral("Contacts")),
              (QStringList{"People", "Companies", "Beta", "Alpha", "Gamma"}));
    EXPECT_TRUE(model.children(QStringLiteral("Home")).empty());

    // Indexes 2 and 3 skip People and Companies, which come first.
    const SidebarItem beta = model.children(QStringLiteral("Contacts"))[2];
    const SidebarItem alpha = model.children(QStringLiteral("Contacts"))[3];
    // A group without the general filter has one icon for both states, while a filter group gets a
    // separate one when selected.
    EXPECT_EQ(SidebarModel::iconName(beta, false), QStringLiteral("sidebar-group"));
    EXPECT_EQ(SidebarModel::iconName(beta, true), QStringLiteral("sidebar-group"));
    EXPECT_EQ(SidebarModel::iconName(alpha, true), QStringLiteral("sidebar-filter-selected"));
    EXPECT_EQ(SidebarModel::iconName({QStringLiteral("Someday")}, false), QStringLiteral("sidebar-tasks"));
    EXPECT_EQ(model.parentOf(alpha), QStringLiteral("Contacts"));
}

// Type 0 is compared by calendar day, types 1 and 2 by exact time. At 10:00, a due time of 8:00
// the same day is overdue for type 1 but not for type 0, whose turn comes when the date changes.
// The last case crosses a year: due 31 December, checked five minutes after midnight, so comparing
// day numbers within the year would get it wrong.
TEST_F(SidebarTest, OverdueFollowsTheCalendarDayForToDos)
{
    const QDateTime now(QDate(2026, 3, 11), QTime(10, 0));
    struct Case {
        int type;
        QDateTime due;
        QDateTime at;
        bool overdue;
    } cases[] = {
        {0, QDateTime(QDate(2026, 3, 10), QTime(23, 0)), now, true},
        {0, QDateTime(QDate(2026, 3, 11), QTime(8, 0)), now, false},
        {1, QDateTime(QDate(2026, 3, 11), QTime(8, 0)), now, true},
        {2, QDateTime(QDate(2026, 3, 11), QTime(8, 0)), now, true},
        {1, QDateTime(QDate(2026, 3, 11), QTime(11, 0)), now, false},
        {0, QDateTime(QDate(2026, 12, 31), QTime(9, 0)), QDateTime(QDate(2027, 1, 1), QTime(0, 5)), true},
    };
    for (const Case &c : cases) {
        // isOverdue() takes the current time from Clock, so the clock is set before each call.
        Clock::setFixed(c.at);
        EXPECT_EQ(ShellQueries::isOverdue(task(c.type, c.due)), c.overdue) << c.due.toString().toStdString();
    }
    // The clock still stands at the last case, in January 2027, so this due date of 9 March 2026
    // is long past and the Done status alone keeps the task from being overdue.
    EntityTask *done = task(1, now.addDays(-2));
    done->setStatus(TaskStatus::Done);
    EXPECT_FALSE(ShellQueries::isOverdue(done));
    EXPECT_FALSE(ShellQueries::isOverdue(store()->create<EntityTask>())) << "no due date";
}

// In a pair the left number counts overdue tasks and the right one counts all of them. With
// nothing overdue the badge shows a single number, and with no tasks it is hidden.
TEST_F(SidebarTest, BadgesShowThePairTheCountOrNothing)
{
    const QDateTime now = Clock::now();
    // At 10:00 these are due at 9:00, 11:00 and 12:00. One is overdue out of three, which gives
    // the pair 1 and 3.
    std::vector<EntityTask *> today{task(1, now.addSecs(-3600)), task(0, now.addSecs(3600)),
                                    task(1, now.addSecs(7200))};
    std::vector<EntityTask *> inbox{task(0, QDateTime())};
    // The queries capture the vectors by reference, so a change to a vector shows up at the next
    // countTasksBadge() without registering again.
    ShellQueries::listQueries.insert(QStringLiteral("Today"), [&] { return today; });
    ShellQueries::listQueries.insert(QStringLiteral("Inbox"), [&] { return inbox; });
    ShellQueries::listQueries.insert(QStringLiteral("Done"), [] { return std::vector<EntityTask *>(); });
    SidebarModel model;
    model.countTasksBadge();
    EXPECT_EQ(model.badge(QStringLiteral("Today")).left, 1);
    EXPECT_EQ(model.badge(QStringLiteral("Today")).right, 3);
    EXPECT_TRUE(model.badge(QStringLiteral("Today")).isPair());
    EXPECT_FALSE(model.badge(QStringLiteral("Inbox")).isPair());
    EXPECT_EQ(model.badge(QStringLiteral("Inbox")).right, 1);
    EXPECT_TRUE(model.badge(QStringLiteral("Done")).hidden());
    EXPECT_TRUE(model.badge(QStringLiteral("Scheduled")).hidden()) << "a list without a query counts nothing";

    // Removes the overdue task, which leaves 0 and 2. The counts are stored in the model and
    // change when countTasksBadge() runs again.
    today.erase(today.begin());
    model.countTasksBadge();
    EXPECT_EQ(model.badge(QStringLiteral("Today")).left, 0);
    EXPECT_EQ(model.badge(QStringLiteral("Today")).right, 2);
    today.clear();
    model.countTasksBadge();
    EXPECT_TRUE(model.badge(QStringLiteral("Today")).hidden());

    // The drawn badge: at least 20 points wide, 14 points from the right edge.
    SidebarDelegate delegate;
    // QRect::right() is left plus width minus one, so this row ends at 199 and the badge has to
    // end at 185.
    const QRect row(0, 0, 200, 33);
    EXPECT_TRUE(delegate.badgeRect(row, BadgeCount{0, 0}).isEmpty());
    const QRect single = delegate.badgeRect(row, BadgeCount{0, 3});
    EXPECT_GE(single.width(), 20);
    EXPECT_EQ(single.right(), row.right() - 14);
    EXPECT_GT(delegate.badgeRect(row, BadgeCount{1, 3}).width(), single.width());
}

// A click on a closed header unfolds it and selects its first child, since the header itself
// cannot be selected. A second click folds it again.
TEST_F(SidebarTest, WindowOpensHomeAndHeaderClicksOpenTheFirstList)
{
    registerLists({"Home", "Inbox"});
    MainWindowController *w = open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->listTitle() == QLatin1String("Home"); }, 2000));
    OutlineViewExtended *outline = w->outlineViewListItem();
    QTreeWidgetItem *tasks = outline->itemFor({QStringLiteral("Tasks")});
    ASSERT_NE(tasks, nullptr);
    EXPECT_FALSE(tasks->flags() & Qt::ItemIsSelectable) << "a header with children is never selected";
    EXPECT_FALSE(tasks->isExpanded());
    // visualItemRect() is in viewport coordinates, so the click goes to the viewport and not to
    // the outline itself.
    QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, outline->visualItemRect(tasks).center());
    EXPECT_TRUE(tasks->isExpanded());
    EXPECT_EQ(w->selectItem().title, QStringLiteral("Inbox"));
    EXPECT_EQ(w->listTitle(), QStringLiteral("Inbox"));
    EXPECT_EQ(cleared.value(QStringLiteral("Home")), 1) << "Home got its clean-up before it went";

    QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, outline->visualItemRect(tasks).center());
    EXPECT_FALSE(tasks->isExpanded());
    EXPECT_EQ(outline->visualItemRect(tasks).height(), 45);
}

// Checks the order of a switch: the old list gets its clean-up and loses the toolbar slot at once,
// while its deletion may come later through the event loop.
TEST_F(SidebarTest, SwitchingListsReleasesThePreviousOne)
{
    registerLists({"Home", "Inbox", "Today"});
    MainWindowController *w = open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->listTitle() == QLatin1String("Home"); }, 2000));
    ASSERT_TRUE(w->selectSidebarItem({QStringLiteral("Inbox")}));
    // A QPointer, so that the deletion of the list can be seen as the pointer turning null.
    QPointer<TabsViewController> firstInbox = w->listOnShow();
    EXPECT_EQ(w->toolbarSlot()->toolBar(), firstInbox->toolBarView()) << "the list shows its toolbar";
    ASSERT_TRUE(w->selectSidebarItem({QStringLiteral("Today")}));
    EXPECT_EQ(w->toolbarSlot()->toolBar(), w->listOnShow()->toolBarView());
    EXPECT_EQ(cleared.value(QStringLiteral("Inbox")), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !firstInbox; }, 1000)) << "the old list is released";
    ASSERT_TRUE(w->selectSidebarItem({QStringLiteral("Inbox")}));
    EXPECT_EQ(made.value(QStringLiteral("Inbox")), 2) << "coming back makes a new list";
    // The list's geometry is relative to its parent, so equality with the parent's rect means it
    // starts at the origin and fills the area.
    EXPECT_EQ(w->listOnShow()->geometry(), w->rightContentView()->rect());

    // A row whose screen nobody registered shows an empty list area: what
    // is highlighted is what is shown, with no other screen's toolbar.
    QPointer<TabsViewController> inbox = w->listOnShow();
    ASSERT_TRUE(w->selectSidebarItem({QStringLiteral("Scheduled")}));
    EXPECT_EQ(w->selectItem().title, QStringLiteral("Scheduled"));
    EXPECT_EQ(w->listOnShow(), nullptr);
    EXPECT_EQ(w->listTitle(), QString());
    EXPECT_EQ(w->toolbarSlot()->toolBar(), nullptr);
    // Two different Inbox lists were made and each was cleaned up once, which adds up to 2.
    EXPECT_EQ(cleared.value(QStringLiteral("Inbox")), 2) << "the Inbox on show got its clean-up";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !inbox; }, 1000));
}

// With Home as the sole registered list, the other titles must each leave an empty area and no
// toolbar. Home comes last to show that the area fills again after a run of empty rows.
TEST_F(SidebarTest, EveryUnbuiltRowEmptiesTheListArea)
{
    registerLists({"Home"});
    MainWindowController *w = open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->listTitle() == QLatin1String("Home"); }, 2000));
    for (const char *title : {"Inbox", "Projects", "Calendar", "Notes", "People", "Companies", "Home"}) {
        SCOPED_TRACE(title);
        ASSERT_TRUE(w->selectSidebarItem({QString::fromLatin1(title)}));
        const bool built = QLatin1String(title) == QLatin1String("Home");
        EXPECT_EQ(w->listTitle(), built ? QStringLiteral("Home") : QString());
        EXPECT_EQ(w->toolbarSlot()->toolBar() != nullptr, built);
        // The highlighted row is read from the tree itself, so a selection that moved in the
        // window's state but not on screen would fail here.
        const QList<QTreeWidgetItem *> selected = w->outlineViewListItem()->selectedItems();
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(OutlineViewExtended::sidebarItem(selected.first()).title, QString::fromLatin1(title));
    }
}

TEST_F(SidebarTest, ArrowKeysWalkTheSelectableRowsAndPassTheHeaders)
{
    registerLists({"Home"});
    MainWindowController *w = open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->listTitle() == QLatin1String("Home"); }, 2000));
    OutlineViewExtended *outline = w->outlineViewListItem();
    outline->setFocus();
    // Presses a key the given number of times and records the selected title after each press. A
    // repeated title means that the selection did not move.
    const auto walk = [&](Qt::Key key, int times) {
        QStringList seen;
        for (int i = 0; i < times; ++i) {
            QTest::keyClick(outline, key);
            seen << w->selectItem().title;
        }
        return seen;
    };
    // Both headers collapsed: they are passed over.
    EXPECT_EQ(walk(Qt::Key_Down, 4), (QStringList{"Projects", "Calendar", "Notes", "Notes"}));
    // The fourth press in either direction repeats the end row, so the walk stops there and does
    // not wrap round.
    EXPECT_EQ(walk(Qt::Key_Up, 4), (QStringList{"Calendar", "Projects", "Home", "Home"}));

    // Expanded: the walk goes through their rows, never onto the header.
    outline->itemFor({QStringLiteral("Contacts")})->setExpanded(true);
    outline->itemFor({QStringLiteral("Tasks")})->setExpanded(true);
    // Starts from Home, where the upward walk ended. Contacts and Tasks are both stepped over:
    // Projects leads to People, and Companies leads to Inbox.
    EXPECT_EQ(walk(Qt::Key_Down, 5), (QStringList{"Projects", "People", "Companies", "Inbox", "Today"}));
    EXPECT_EQ(walk(Qt::Key_Up, 3), (QStringList{"Inbox", "Companies", "People"}));
    // Left on a child row would normally go to its parent, but the parent here is a header that
    // cannot be selected.
    EXPECT_EQ(walk(Qt::Key_Left, 1), (QStringList{"People"})) << "sideways onto a header: stays";
    for (QTreeWidgetItem *row : outline->selectedItems())
        EXPECT_TRUE(row->flags() & Qt::ItemIsSelectable);
}

// A group and the People row share one factory, so a window that reused the list by its title
// would keep showing the previous group's contacts.
TEST_F(SidebarTest, PeopleAndGroupsAlwaysGetANewListAndTheOldOneIsCleared)
{
    EntityContactGroup *friends = group(QStringLiteral("Friends"), false);
    ASSERT_TRUE(DBWorker::saveContext().ok());
    registerLists({"People"});
    MainWindowController *w = open();
    ASSERT_TRUE(w->selectSidebarItem({QStringLiteral("People")}));
    // A group row is identified by its record, so the title is left empty.
    ASSERT_TRUE(w->selectSidebarItem({QString(), friends}));
    EXPECT_EQ(static_cast<FakeList *>(w->listOnShow())->group, friends);
    ASSERT_TRUE(w->selectSidebarItem({QStringLiteral("People")}));
    // Three selections made three lists. Two were cleaned up when they were replaced, and the
    // third is still on show.
    EXPECT_EQ(made.value(QStringLiteral("People")), 3);
    EXPECT_EQ(cleared.value(QStringLiteral("People")), 2);
}

TEST_F(SidebarTest, NewGroupIsCreatedOnceSelectedAndPutIntoEditing)
{
    registerLists({"People"});
    MainWindowController *w = open();
    w->outlineViewListItem()->itemFor({QStringLiteral("Contacts")})->setExpanded(true);
    // Registering again must not add further handlers, or the single post below would create
    // several groups.
    for (int i = 0; i < 3; ++i)
        w->registerObservers();
    QMContactGroup holder;
    holder.setTitle(QStringLiteral("Team"));
    holder.setUseGeneralFilter(false);
    // The holder is passed as a pointer to a local. The record is checked right after the post, so
    // it has to be handled before post() returns.
    NotificationCenter::defaultCenter().post(QStringLiteral("SaveNewContactGroup"),
                                             QVariant::fromValue(&holder));
    ASSERT_EQ(DBWorker::allContactPrivateGroup().size(), 1u);
    EntityContactGroup *team = DBWorker::allContactPrivateGroup()[0];
    // value_or(true) makes an unset filter fail as well: the false in the holder must really have
    // been stored.
    EXPECT_FALSE(team->useGeneralFilter().value_or(true));
    EXPECT_FALSE(store()->hasChanges());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->selectItem().group == team; }, 2000));
    // An open editor appears as a QLineEdit below the outline, and finding one is how the test
    // knows that the row is being edited.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return w->outlineViewListItem()->findChild<QLineEdit *>() != nullptr; }, 2000));
    EXPECT_EQ(w->outlineViewListItem()->findChild<QLineEdit *>()->text(), QStringLiteral("Team"));
}

// A group made from the people list and taken back by Undo: the user is on
// People again, its row selected and its list shown.
TEST_F(SidebarTest, UndoingANewGroupGoesBackToPeople)
{
    registerLists({"People"});
    MainWindowController *w = open();
    ASSERT_TRUE(w->selectSidebarItem({QStringLiteral("People")}));
    w->registerObservers();
    StoreUndoLog *log = StoreUndoLog::of(store());
    ASSERT_NE(log, nullptr);
    // Closes the open undo group, so that undoing the new group does not also take back earlier
    // changes.
    log->closeGroup();
    QMContactGroup holder;
    holder.setTitle(QStringLiteral("Team"));
    holder.setUseGeneralFilter(true);
    NotificationCenter::defaultCenter().post(QStringLiteral("SaveNewContactGroup"),
                                             QVariant::fromValue(&holder));
    ASSERT_EQ(store()->all<EntityContactGroup>().size(), 1u);
    EntityContactGroup *team = *store()->all<EntityContactGroup>().begin();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->selectItem().group == team; }, 2000));
    log->closeGroup();

    // Creating the group may take more than one undo step, so the loop undoes until the record is
    // deleted, five times at the utmost. Events run after each step to let the window follow the
    // store.
    for (int i = 0; i < 5 && !team->isDeleted(); ++i) {
        ASSERT_TRUE(StoreUndo::undo());
        QApplication::processEvents();
    }
    ASSERT_TRUE(team->isDeleted());
    EXPECT_EQ(w->selectItem().title, QStringLiteral("People"));
    EXPECT_EQ(w->selectItem().group, nullptr);
    EXPECT_EQ(w->listTitle(), QStringLiteral("People"));
    ASSERT_NE(w->listOnShow(), nullptr);
    // A null group means that this is the plain People list and not the one opened for the undone
    // group.
    EXPECT_EQ(static_cast<FakeList *>(w->listOnShow())->group, nullptr);
    const QList<QTreeWidgetItem *> selected = w->outlineViewListItem()->selectedItems();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(OutlineViewExtended::sidebarItem(selected.first()).title, QStringLiteral("People"));
}

TEST_F(SidebarTest, RenameIsBoundToTheGroupRecord)
{
    EntityContactGroup *b = group(QStringLiteral("B"), false);
    ASSERT_TRUE(DBWorker::saveContext().ok());
    MainWindowController *w = open();
    // A group added before B moves B's row; the rename still reaches B.
    EntityContactGroup *a = group(QStringLiteral("A"), false);
    ASSERT_TRUE(DBWorker::saveContext().ok());
    // Reloads the rows after the store has changed, so the rename cannot rely on a row position
    // from before.
    w->loadContactsGroup();
    w->renameGroup(b, QStringLiteral("Bee"));
    EXPECT_EQ(b->title(), QStringLiteral("Bee"));
    EXPECT_EQ(a->title(), QStringLiteral("A"));
    // The rename saves by itself; the caller has nothing left to save.
    EXPECT_FALSE(store()->hasChanges());
    w->renameGroup(b, QString());
    EXPECT_EQ(b->title(), QStringLiteral("Bee")) << "an empty title is never stored";
}

TEST_F(SidebarTest, DeletingAGroupAsksAndEmptiesTheListArea)
{
    EntityContactGroup *g = group(QStringLiteral("Club"), true);
    ASSERT_TRUE(DBWorker::saveContext().ok());
    registerLists({"People"});
    MainWindowController *w = open();
    ASSERT_TRUE(w->selectSidebarItem({QString(), g}));
    OutlineViewExtended *outline = w->outlineViewListItem();
    outline->setFocus();

    // The answer is set before the key press, because the question is put and answered while the
    // key is being handled.
    alerts.answer(QStringLiteral("Cancel"));
    QTest::keyClick(outline, Qt::Key_Delete);
    EXPECT_FALSE(g->isDeleted());
    EXPECT_EQ(w->listTitle(), QStringLiteral("People"));

    alerts.answer(QStringLiteral("Delete"));
    // Backspace deletes just as Delete does.
    QTest::keyClick(outline, Qt::Key_Backspace);
    // The cancelled question counts too, so there are two. This is an ASSERT because the next line
    // reads index 1.
    ASSERT_EQ(alerts.shown().size(), 2);
    EXPECT_EQ(alerts.shown()[1].title, QStringLiteral("Are you sure you want to delete the selected item?"));
    EXPECT_TRUE(g->isDeleted());
    EXPECT_FALSE(store()->hasChanges());
    EXPECT_EQ(w->listOnShow(), nullptr);
    // One clean-up in all: cancelling left the list alone, and the deletion cleared it.
    EXPECT_EQ(cleared.value(QStringLiteral("People")), 1);
    EXPECT_EQ(outline->itemFor({QString(), g}), nullptr);

    // Delete on a list row changes nothing and asks nothing.
    ASSERT_TRUE(w->selectSidebarItem({QStringLiteral("Companies")}));
    QTest::keyClick(outline, Qt::Key_Delete);
    EXPECT_EQ(alerts.shown().size(), 2);
}

// Creating a task from the calendar goes through a replaceable factory. The test swaps in its own,
// which records the presets and returns a plain widget.
TEST_F(SidebarTest, NewTaskWindowComesFromTheFactoryAndIsReused)
{
    MainWindowController *w = open();
    struct Made {
        bool allDay;
        QDateTime start, due;
    };
    std::vector<Made> made;
    QPointer<QWidget> last;
    PanelFactories::newTaskWindow = [&](const NewTaskPresets &p) {
        // The all-day flag is read from the preset type: an all-day request arrives as a to-do.
        made.push_back({p.type == TaskType::ToDo, p.start, p.due});
        // Keeps a guarded pointer to the new window while handing it to the caller.
        return last = new QWidget;
    };
    const QDateTime start = Clock::now(), due = start.addSecs(3600);
    NotificationCenter::defaultCenter().post(QStringLiteral("DayCalendarCreateTask"),
                                             QVariantList{start, due});
    ASSERT_EQ(made.size(), 1u);
    EXPECT_FALSE(made[0].allDay);
    EXPECT_EQ(made[0].start, start);
    EXPECT_EQ(made[0].due, due);
    NotificationCenter::defaultCenter().post(QStringLiteral("AllDayCalendarCreateTask"),
                                             QVariantList{due, due});
    EXPECT_EQ(made.size(), 1u) << "the open window comes to the front instead";

    // Two posts follow this close, one while the window is closed and one after it is shown and
    // observing again. Together they may add just one new-task window.
    w->close();
    EXPECT_FALSE(last->isVisible()) << "closing the main window closes the new-record windows";
    NotificationCenter::defaultCenter().post(QStringLiteral("AllDayCalendarCreateTask"),
                                             QVariantList{due, due});
    w->show();
    w->registerObservers();
    NotificationCenter::defaultCenter().post(QStringLiteral("AllDayCalendarCreateTask"),
                                             QVariantList{due, due});
    ASSERT_EQ(made.size(), 2u);
    EXPECT_TRUE(made[1].allDay);
    // This widget was made without a parent, so the test deletes it; the pointer is null if it has
    // already gone.
    delete last.data();
}

// The query, the task and the group are added after the window has loaded. changeDataBase() must
// bring both the row and the count up to date and then leave Inbox for Home.
TEST_F(SidebarTest, StoreSwitchReloadsGroupsBadgesAndOpensHomeAgain)
{
    registerLists({"Home", "Inbox"});
    MainWindowController *w = open();
    ASSERT_TRUE(w->selectSidebarItem({QStringLiteral("Inbox")}));
    std::vector<EntityTask *> inbox;
    ShellQueries::listQueries.insert(QStringLiteral("Inbox"), [&] { return inbox; });
    inbox.push_back(task(0, QDateTime()));
    EntityContactGroup *g = group(QStringLiteral("Neighbours"), false);
    ASSERT_TRUE(DBWorker::saveContext().ok());

    w->changeDataBase();
    EXPECT_NE(w->outlineViewListItem()->itemFor({QString(), g}), nullptr);
    EXPECT_EQ(w->sidebarModel().badge(QStringLiteral("Inbox")).right, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->listTitle() == QLatin1String("Home"); }, 2000));
}

// Without a visible row to select or edit, the new group is still created, but the selection, the
// list and the editor stay as they were.
TEST_F(SidebarTest, NewGroupUnderACollapsedContactsRowLeavesTheSelection)
{
    registerLists({"Home", "People"});
    MainWindowController *w = open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->listTitle() == QLatin1String("Home"); }, 2000));
    QMContactGroup holder;
    holder.setTitle(QStringLiteral("Hidden"));
    EntityContactGroup *g = w->saveContactGroup(holder);
    ASSERT_NE(g, nullptr);
    // A fixed wait, because the test expects nothing to happen and so has no condition to poll
    // for.
    QTest::qWait(50);
    EXPECT_EQ(w->selectItem().title, QStringLiteral("Home"));
    EXPECT_EQ(w->listTitle(), QStringLiteral("Home"));
    EXPECT_EQ(w->outlineViewListItem()->findChild<QLineEdit *>(), nullptr);
}

// "Tasks" and "Contacts" come back open or closed as the user left them;
// the first launch has both closed.
TEST_F(SidebarTest, TasksAndContactsKeepTheirFoldingAcrossARelaunch)
{
    registerLists({"Home", "Inbox", "People"});
    // Imitates a restart: the window is deleted, then the defaults are written out and read back,
    // so the folding has to come from storage. Outline pointers from before are dead afterwards,
    // which is why every call assigns the result to outline.
    const auto relaunch = [&] {
        delete window.data();
        UserDefaults::standard().synchronize();
        UserDefaults::standard().reload();
        return open()->outlineViewListItem();
    };
    // Titles come out in the fixed order Tasks, Contacts, whatever order they were opened in.
    const auto expanded = [](OutlineViewExtended *outline) {
        QStringList out;
        for (const char *title : {"Tasks", "Contacts"})
            if (QTreeWidgetItem *row = outline->itemFor({QString::fromLatin1(title)});
                row && row->isExpanded())
                out << QString::fromLatin1(title);
        return out;
    };
    OutlineViewExtended *outline = relaunch();
    EXPECT_EQ(expanded(outline), QStringList{}) << "the first launch";
    // Captures outline by reference, so it clicks in the newest window after each relaunch.
    const auto clickHeader = [&](const char *title) {
        QTreeWidgetItem *row = outline->itemFor({QString::fromLatin1(title)});
        ASSERT_NE(row, nullptr);
        QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, outline->visualItemRect(row).center());
    };
    clickHeader("Tasks");
    outline = relaunch();
    EXPECT_EQ(expanded(outline), QStringList{"Tasks"});
    clickHeader("Tasks");
    clickHeader("Contacts");
    outline = relaunch();
    EXPECT_EQ(expanded(outline), QStringList{"Contacts"});
    clickHeader("Tasks");
    outline = relaunch();
    EXPECT_EQ(expanded(outline), (QStringList{"Tasks", "Contacts"}));
}

TEST_F(SidebarTest, WindowFrameIsKeptBetweenLaunchesAndClampedToTheScreen)
{
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    // The old window is deleted before the key is written, so nothing it stores can replace the
    // frame under test.
    const auto reopenWith = [&](const QRect &saved) {
        delete window.data();
        UserDefaults::standard().setValue(MainWindowController::FrameKey, saved);
        return open()->geometry();
    };
    // The window's least size, which wins over the screen size when the screen is smaller.
    const QSize least(900, 560);

    // A frame that fits comes back as it was.
    const QRect fits(room.topLeft() + QPoint(4, 6), least.expandedTo(room.size() - QSize(8, 12)));
    // On a screen of 1920 by 1080 the frame is 1912 by 1068 and fits. On 800 by 600 it would be
    // 900 by 588 and stick out, so the check is skipped there.
    if (room.contains(fits))
        EXPECT_EQ(reopenWith(fits), fits);

    // Far off the screen and larger than it: moved back onto it and no
    // larger than the screen (or the window's least size).
    const QRect shown =
        reopenWith(QRect(room.right() + 500, room.bottom() + 500, room.width() + 800, room.height() + 800));
    // On a screen of 1920 by 1080 the saved size is 2720 by 1880, which has to shrink to the full
    // screen at its top left corner.
    EXPECT_EQ(shown.topLeft(), room.topLeft());
    EXPECT_EQ(shown.size(), room.size().expandedTo(least));

    // Smaller than the window may be: its least size.
    EXPECT_EQ(reopenWith(QRect(room.topLeft(), QSize(300, 200))).size(), least);

    // Moving or resizing the shown window keeps its new frame.
    const QRect moved(room.topLeft() + QPoint(12, 14), QSize(1100, 720));
    window->setGeometry(moved);
    // Compared with the window's actual geometry and not with the requested one, since the
    // platform may place the window elsewhere.
    EXPECT_EQ(UserDefaults::standard().value(MainWindowController::FrameKey).toRect(), window->geometry());
    EXPECT_EQ(window->geometry().size(), moved.size());
}
