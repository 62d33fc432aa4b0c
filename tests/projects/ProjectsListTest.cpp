/*
 * Drives the projects list screen against a real store and checks its rows, selection, deletion
 * and filter. A test makes records, calls show() to save them and build the screen, then acts on
 * the table, the filter button or the panel stack and reads the result back through titles(),
 * selectedTitle() and stacked(). Two kinds of detail panel are involved: the one embedded in the
 * screen, which follows the selection, and the ones pushed onto the stack. The filter lives in the
 * user defaults, so it is shared by the screens built one after another in a test.
 */
#include "ProjectsFixture.h"

#include "platform/UserDefaults.h"
#include "projects/FilterProject.h"
#include "projects/FilterProjectController.h"
#include "projects/ProjectDetailViewController.h"
#include "projects/ProjectListModel.h"
#include "projects/ProjectsTabsTableCell.h"
#include "projects/ProjectsViewController.h"
#include "shell/main_window/DetailPanelStack.h"
#include "store/FilterRecord.h"
#include "support/ScriptedAlerts.h"
#include "support/TestScreenHost.h"
#include "tasks/FilterButtonCancelView.h"
#include "tasks/TasksTabTopView.h"
#include "uikit/views/TableViewExtended.h"
#include "uikit/controls/PopUpContact.h"
#include "uikit/popover/Popover.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>

namespace
{
class ProjectsListTest : public ProjectsFixture
{
protected:
    void SetUp() override
    {
        ProjectsFixture::SetUp();
        // Both defaults are written before a screen is built, so each test starts with the
        // first-run filter and not with one that an earlier test stored.
        UserDefaults::standard().setValue(QStringLiteral("FirstRun"), at(2024, 4, 1));
        UserDefaults::standard().setValue(QStringLiteral("ProjectsFilters"),
                                          FilterRecord::firstRun(FilterRecord::Kind::Projects).toMap());
        // With durations of zero the slides take no time, and the tests can check the stack right
        // after a push or a close.
        DetailPanelStack::setSlideDuration(0);
        RecordPanel::setBackSlideDuration(0);
        listArea.resize(1100, 700);
        listArea.show();
        stack = std::make_unique<DetailPanelStack>(&listArea);
        // The host gets a bare pointer; the unique_ptr in the fixture remains the owner.
        listArea.stack = stack.get();
    }
    void TearDown() override
    {
        // The screen goes first, then the stack it pushed panels onto, and only then the base
        // fixture takes down the store whose records both were showing.
        screen.reset();
        stack.reset();
        ProjectsFixture::TearDown();
    }
    // Saves pending records and shows a screen on them. On a second call make_unique builds the
    // new screen before the assignment destroys the old one, so for a moment both exist.
    ProjectsViewController *show()
    {
        EXPECT_TRUE(DBWorker::saveContext().ok());
        screen = std::make_unique<ProjectsViewController>(&listArea);
        screen->resize(1000, 650);
        screen->show();
        QApplication::processEvents();
        return screen.get();
    }
    QStringList titles() const
    {
        QStringList out;
        for (EntityProject *p : screen->model()->projects())
            out << p->title();
        return out;
    }
    // Gives a null string unless exactly one row is selected, so no selection and several rows
    // look the same to the caller.
    QString selectedTitle() const
    {
        const QList<int> rows = screen->tableViewProjects()->selectedRows();
        return rows.size() == 1 ? screen->model()->projectAt(rows.front())->title() : QString();
    }
    // Opens a further panel for p on the stack, beside the embedded one. Needs show() to have run,
    // since the screen is passed along.
    void pushPanel(EntityProject *p)
    {
        stack->showDetail(new ProjectDetailViewController(p, PanelPlacement::Pushed), screen.get());
        QApplication::processEvents();
    }
    QStringList stacked() const
    {
        QStringList out;
        // The cast to EntityProject holds because the tests here push project panels only.
        for (DetailPanel *panel : stack->detailViewControllersArray())
            out << static_cast<EntityProject *>(panel->shownRecord())->title();
        return out;
    }

    // Declared before the stack and the screen, which are built on it, because members are
    // destroyed in reverse order and the host has to go last.
    TestScreenHost listArea;
    std::unique_ptr<DetailPanelStack> stack;
    std::unique_ptr<ProjectsViewController> screen;
    ScriptedAlerts alerts;
};
} // namespace

// A due date is kept as the last second of its day. At 23:59:58 on 2 May the date is not red yet,
// at midnight, one second past due, it is. The project with status 3 is struck through instead and
// stays plain a week later.
TEST_F(ProjectsListTest, CellsShowDatesRedOnlyPastTheSecondAndStrikeDone)
{
    const QDateTime dueEnd = at(2024, 5, 2, 23, 59, 59);
    struct Case {
        const char *name;
        QDateTime due;
        int status;
        QDateTime now;
        bool red, struck;
        QString detail;
    };
    const Case cases[] = {
        {"due tonight, before", dueEnd, 0, at(2024, 5, 2, 23, 59, 58), false, false, "May 2, 2024"},
        {"due tonight, after", dueEnd, 0, at(2024, 5, 3), true, false, "May 2, 2024"},
        {"done and past", dueEnd, 3, at(2024, 5, 9), false, true, "May 2, 2024"},
        {"no date", QDateTime(), 1, at(2024, 5, 9), false, false, "No date"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EntityProject *p = project(QString::fromLatin1(c.name), QDateTime(), c.due, c.status);
        const CellCategoyTitleDetail::Content content = ProjectsTabsTableCell::content(p, c.now);
        EXPECT_EQ(content.detailColor == ProjectsTabsTableCell::redDate(), c.red);
        EXPECT_EQ(content.struck, c.struck);
        EXPECT_EQ(content.detail, c.detail);
        EXPECT_EQ(content.categoryColor, QMColor::colorNone());
        EXPECT_TRUE(content.priorityImage.isNull());
    }
    // The layout is checked in numbers for a cell of 300 by 67. The bar is centred: (67 - 30) / 2
    // = 18.5. The texts start at 23 and leave 16 free on the right, so they are 261 wide. The
    // title box ends at 18 + 22 = 40 and the detail box starts at 38, an intended overlap of 2.
    const CellCategoyTitleDetail::Layout l =
        CellCategoyTitleDetail::layout(QSizeF(300, 67), ProjectsTabsTableCell::content(project("x"), at(2024, 5, 2)));
    EXPECT_EQ(l.bar, QRectF(0, 18.5, 5, 30));
    EXPECT_EQ(l.title, QRectF(23, 18, 300 - 16 - 23, 22));
    EXPECT_EQ(l.detail, QRectF(23, 38, 300 - 16 - 23, 19));
}

TEST_F(ProjectsListTest, RowsRunByDueDateAndAReloadKeepsTheSelection)
{
    // The records are made out of date order, so the order in the list can't come from creation.
    // The done project leads because of its date, not its status.
    project("Later", QDateTime(), at(2024, 6, 1, 23, 59, 59));
    project("Done first", QDateTime(), at(2024, 5, 10, 23, 59, 59), 3);
    EntityProject *middle = project("Middle", QDateTime(), at(2024, 5, 20, 23, 59, 59));
    show();
    EXPECT_EQ(titles(), (QStringList{"Done first", "Middle", "Later"}));
    screen->tableViewProjects()->selectRowAlone(1);
    ASSERT_NE(screen->projectDetailViewController(), nullptr);
    EXPECT_EQ(screen->projectDetailViewController()->shownRecord(), middle);
    // A QPointer turns null when the panel is destroyed, so the comparison below can't succeed on
    // a stale address after the panel was rebuilt.
    QPointer<DetailPanel> embedded = screen->projectDetailViewController();

    // The new date lies after that of "Later", so "Middle" moves from row 1 to row 2. The
    // selection has to follow the record and not the row number.
    middle->setDueDate(at(2024, 7, 1, 23, 59, 59));
    ASSERT_TRUE(DBWorker::saveContext().ok());
    NotificationCenter::defaultCenter().post(QStringLiteral("ProjectChange"));
    EXPECT_EQ(titles(), (QStringList{"Done first", "Later", "Middle"}));
    EXPECT_EQ(selectedTitle(), "Middle");
    // The same project keeps its panel.
    EXPECT_EQ(screen->projectDetailViewController(), embedded.data());

    // The store's first project is the one made first, "Later", which now stands in row 1.
    screen->selectItem(store()->all<EntityProject>().toVector().front());
    EXPECT_EQ(selectedTitle(), "Later");
}

TEST_F(ProjectsListTest, HidingTheListKeepsTheEmbeddedPanel)
{
    project("First", QDateTime(), at(2024, 5, 10, 23, 59, 59));
    project("Second", QDateTime(), at(2024, 5, 20, 23, 59, 59));
    show();
    screen->tableViewProjects()->selectRowAlone(1);
    QPointer<DetailPanel> embedded = screen->projectDetailViewController();
    ASSERT_FALSE(embedded.isNull());

    // The events are run while the list is hidden, so that a reaction to hiding would already have
    // happened when the panel is compared.
    screen->hide();
    QApplication::processEvents();
    EXPECT_EQ(screen->projectDetailViewController(), embedded.data());
    screen->show();
    QApplication::processEvents();
    EXPECT_EQ(selectedTitle(), "Second");
    EXPECT_EQ(screen->projectDetailViewController(), embedded.data());
}

TEST_F(ProjectsListTest, DeleteSelectsTheRowThatTookTheHighestIndexAndClosesPanels)
{
    // The due dates run from 11 to 14 May, which puts P1 to P4 in rows 0 to 3.
    for (int i = 1; i <= 4; ++i)
        project(QStringLiteral("P%1").arg(i), QDateTime(), at(2024, 5, 10 + i));
    show();
    EntityProject *p2 = screen->model()->projectAt(1);
    screen->tableViewProjects()->selectRowAlone(1);
    // A selection closes the stacked panels; one pushed after it stays.
    pushPanel(p2);
    ASSERT_EQ(stacked(), QStringList{"P2"});

    // The answer is queued before the call because removeRows() asks its question while it runs.
    // After Cancel all four rows remain.
    alerts.answer("Cancel");
    screen->removeRows({1});
    EXPECT_EQ(titles().size(), 4);

    alerts.answer("Delete");
    // P2 leaves row 1 and P3 moves up into it, so the same index now selects P3. The embedded
    // panel changes to P3 and the pushed panel of the deleted P2 is closed.
    screen->removeRows({1});
    EXPECT_EQ(alerts.shown().last().title, "Are you sure you want to delete the selected item?");
    EXPECT_EQ(titles(), (QStringList{"P1", "P3", "P4"}));
    EXPECT_EQ(selectedTitle(), "P3");
    EXPECT_TRUE(stacked().isEmpty());
    EXPECT_EQ(static_cast<EntityProject *>(screen->projectDetailViewController()->shownRecord())->title(),
              "P3");

    // The last row: the new last one.
    screen->tableViewProjects()->selectRowAlone(2);
    alerts.answer("Delete");
    screen->removeRows({2});
    EXPECT_EQ(titles(), (QStringList{"P1", "P3"}));
    EXPECT_EQ(selectedTitle(), "P3");

    // Two rows change the question to its plural form, and with no row left to select the embedded
    // panel goes away too.
    screen->tableViewProjects()->selectRows({0, 1});
    alerts.answer("Delete");
    screen->removeRows({0, 1});
    EXPECT_EQ(alerts.shown().last().title, "Are you sure you want to delete the selected items?");
    EXPECT_TRUE(titles().isEmpty());
    EXPECT_EQ(screen->projectDetailViewController(), nullptr);
    // Closing the stacks makes projectCount() open the store again, so the zero is read from what
    // was saved and not from records in memory.
    StoreStacks::closeAll();
    EXPECT_EQ(projectCount(), 0u);
}

TEST_F(ProjectsListTest, AFilterHidingAStackedProjectClosesThatPanelOnly)
{
    project("Website relaunch", QDateTime(), at(2024, 5, 20), 1);
    project("Garden shed", QDateTime(), at(2024, 5, 30), 0);
    show();
    EXPECT_EQ(screen->topView()->labelFilterDescription()->text(), "Filter");
    EXPECT_FALSE(screen->topView()->cancelFilterView()->isVisible());
    // Both projects get a panel, so the filter has one to close and one to leave alone.
    pushPanel(store()->all<EntityProject>().toVector()[0]);
    pushPanel(store()->all<EntityProject>().toVector()[1]);

    FilterProject *button = screen->buttonFilter();
    button->click();
    ASSERT_TRUE(button->isShowingPopover());
    ASSERT_NE(button->controller(), nullptr);
    // The number is a position in the pop-up and not a status value: entry 2 matches the project
    // stored with status 1.
    button->editor()->changePopUp(ProjectFilterEditor::Status, 2); // In Progress
    EXPECT_EQ(titles(), QStringList{"Website relaunch"});
    EXPECT_EQ(stacked(), QStringList{"Website relaunch"});
    EXPECT_EQ(screen->topView()->labelFilterDescription()->text(), "Filtered");
    EXPECT_EQ(button->state(), 1);
    EXPECT_TRUE(screen->topView()->cancelFilterView()->isVisible());

    // A press on the open button only closes it.
    button->click();
    EXPECT_FALSE(button->isShowingPopover());
    // A click straight after the closing one, with no wait between them, does not open the popover
    // again.
    button->click();
    EXPECT_FALSE(button->isShowingPopover());
    QTest::qWait(5);

    // The filter survives a new screen; clearing it stores the first-run form.
    show();
    EXPECT_EQ(titles(), QStringList{"Website relaunch"});
    EXPECT_EQ(screen->topView()->labelFilterDescription()->text(), "Filtered");
    screen->clickDeactiveFilter();
    EXPECT_EQ(titles().size(), 2);
    EXPECT_EQ(UserDefaults::standard().dictionaryForKey(QStringLiteral("ProjectsFilters")),
              FilterRecord::firstRun(FilterRecord::Kind::Projects).toMap());
    EXPECT_EQ(screen->topView()->labelFilterDescription()->text(), "Filter");
}

// The order matters here: the filter takes the project off the list, which closes its panel, and
// the text typed there has to be in the store before the panel is gone.
TEST_F(ProjectsListTest, AFilterHidingAnEditingProjectPanelStoresItsEditFirst)
{
    EntityProject *shed = project("Garden shed", QDateTime(), at(2024, 5, 30), 0);
    project("Website relaunch", QDateTime(), at(2024, 5, 20), 1);
    show();
    pushPanel(shed);
    QPointer<ProjectDetailViewController> panel =
        qobject_cast<ProjectDetailViewController *>(stack->detailViewControllersArray().back());
    ASSERT_TRUE(panel);
    panel->clickButtonEdit();
    panel->textFieldTitle()->setPlainText(QStringLiteral("Garden shed typed"));

    screen->buttonFilter()->click();
    screen->buttonFilter()->editor()->changePopUp(ProjectFilterEditor::Status, 2); // In Progress
    // Qt runs deleteLater() deletions only from an event loop or when asked for them like this;
    // without the line the QPointer would still see the panel.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(titles(), QStringList{"Website relaunch"});
    EXPECT_FALSE(panel);
    EXPECT_TRUE(stacked().isEmpty());
    EXPECT_EQ(shed->title(), QStringLiteral("Garden shed typed"));
    // The new title was saved and not merely set on the record, and that happened without asking
    // the user.
    EXPECT_FALSE(store()->hasChanges());
    EXPECT_TRUE(alerts.shown().isEmpty());
}

// The contact pick list is a popover opened from within the filter popover, so closing the outer
// one has to take the inner one along.
TEST_F(ProjectsListTest, ClosingThePopoverClosesTheContactPickList)
{
    contact("Anna", "Berg");
    show();
    FilterProject *button = screen->buttonFilter();
    button->click();
    ASSERT_NE(button->controller(), nullptr);
    PopUpContact *pick = button->controller()->popUpContact;
    pick->showPopover();
    ASSERT_TRUE(pick->isPopoverShown());
    button->closePopover();
    QApplication::processEvents();
    EXPECT_FALSE(pick->isPopoverShown());
}

// A filter that matches nothing is treated differently from deleting all rows: there the embedded
// panel becomes null, here it stays with the project it showed.
TEST_F(ProjectsListTest, AnEmptyResultLeavesTheRightPaneAsItWas)
{
    project("Only", QDateTime(), at(2024, 5, 20));
    show();
    screen->tableViewProjects()->selectRowAlone(0);
    QPointer<DetailPanel> embedded = screen->projectDetailViewController();
    ASSERT_FALSE(embedded.isNull());
    screen->buttonFilter()->click();
    screen->buttonFilter()->editor()->changeTitle("zzz");
    EXPECT_TRUE(titles().isEmpty());
    EXPECT_EQ(screen->projectDetailViewController(), embedded.data());
}
