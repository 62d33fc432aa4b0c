/*
 * Drives the project detail panel through the calls its buttons, pickers and fields make, then
 * compares four things: the widgets, the copy being edited, the stored record and the posted
 * notifications. A test creates its records first and then calls open(), which saves them and
 * builds a panel either embedded in the test window or pushed on a stack. Clicking Edit starts an
 * edit, and the same button ends it by storing; the back button drops the edit. Many tests change
 * the record behind the panel's back during an edit to see which side wins. The list of posted
 * names is shared, so tests clear it just before the step they measure.
 */
#include "support/TaskValueArg.h"
#include "ProjectsFixture.h"

#include "cards/ContactItemView.h"
#include "model/ProjectManager.h"
#include "model/QMTask.h"
#include "model/TaskManager.h"
#include "platform/Localization.h"
#include "projects/ProjectDetailLayout.h"
#include "projects/ProjectDetailViewController.h"
#include "shell/main_window/DetailPanelStack.h"
#include "shell/main_window/PanelFactories.h"
#include "store/EntityContacts.h"
#include "store/EntityTask.h"
#include "store/TaskValues.h"
#include "support/ScriptedAlerts.h"
#include "support/TestScreenHost.h"
#include "tasks/AddCurrentTasksWindow.h"
#include "uikit/controls/DatePicker.h"
#include "uikit/controls/PickListModel.h"
#include "uikit/controls/PopUpContact.h"
#include "uikit/controls/PopUpViewController.h"
#include "uikit/controls/QMInfoBadgeView.h"
#include "uikit/controls/QMPopUpButton.h"
#include "uikit/controls/QMProgressView.h"
#include "uikit/rows/RowItemView.h"

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTest>
#include <QTextLayout>

namespace project_detail_panel_test
{

namespace
{
using Row = ProjectDetailViewController::Row;

class ProjectDetailPanelTest : public ProjectsFixture
{
protected:
    // Slides take no time here, so a pushed or popped panel is in place once events have run. The
    // window is shown and made active because later checks ask for the focus widget and for
    // visibility, and both need a visible, active window.
    void SetUp() override
    {
        ProjectsFixture::SetUp();
        DetailPanelStack::setSlideDuration(0);
        RecordPanel::setBackSlideDuration(0);
        area.resize(1000, 800);
        area.show();
        QApplication::setActiveWindow(&area);
        stack = std::make_unique<DetailPanelStack>(&area);
        area.stack = stack.get();
    }
    // The panel goes first, then the stack, and the base fixture last, so neither of them outlives
    // what the base class set up. If the panel is already gone the QPointer is null, and deleting
    // null does nothing.
    void TearDown() override
    {
        delete panel.data();
        stack.reset();
        ProjectsFixture::TearDown();
    }
    // Saves pending changes first, so records made just before are stored when the panel is built.
    // It also deletes the previous panel, which leaves field pointers taken from that panel
    // dangling; fetch them again after each call. An embedded panel gets a fixed 600 by 780, while
    // a pushed one is created without a parent and handed to the stack.
    ProjectDetailViewController *open(EntityProject *p, PanelPlacement placement = PanelPlacement::Embedded)
    {
        EXPECT_TRUE(DBWorker::saveContext().ok());
        delete panel.data();
        const bool embedded = placement == PanelPlacement::Embedded;
        panel = new ProjectDetailViewController(p, placement, embedded ? &area : nullptr);
        if (embedded) {
            panel->setGeometry(0, 0, 600, 780);
            panel->show();
        } else {
            stack->showDetail(panel, &asking);
        }
        // Lets pending show and layout events run, so callers can measure rows and fields right
        // away.
        QApplication::processEvents();
        return panel;
    }
    // Reads the height the row's constraint asks for, not the widget's present size, so a
    // collapsed row reads as exactly 0.
    double height(Row r) const { return panel->row(r)->heightConstraint()->constant(); }
    // Changes the task in memory after storedTask returns it, so the status and the project link
    // reach the store only with the next save. open() does that save; a test whose panel is
    // already open has to save by itself. Status 0 is counted as open and 3 as done.
    EntityTask *taskOf(EntityProject *p, const QString &title, TaskStatusArg status)
    {
        EntityTask *t = storedTask(title, 0, QDateTime(), at(2024, 5, 20));
        t->setStatus(status);
        t->setProject(p);
        return t;
    }

    // Comes before the members that take its address, since members are initialized in the order
    // they are declared.
    TestScreenHost area;
    ShellController asking{&area};
    std::unique_ptr<DetailPanelStack> stack;
    // Turns null as soon as the widget is destroyed, whoever destroys it, so open() and TearDown()
    // can delete it without asking first.
    QPointer<ProjectDetailViewController> panel;
    ScriptedAlerts alerts;
};
} // namespace

// Needs no panel: the heights come from a project and a State alone. The same bare project gives 0
// for its priority row in preview and 40 while editing, because an edit has to offer the empty
// fields too.
TEST_F(ProjectDetailPanelTest, LayoutIsAFunctionOfTheCopyAndTheMode)
{
    QMProject bare;
    bare.setPriority(TaskPriority::None);
    QMProject full;
    full.setPriority(TaskPriority::High);
    full.setStartDate(at(2024, 5, 1));
    full.setDueDate(at(2024, 5, 9, 23, 59, 59));
    full.setDetails("notes");
    ProjectDetailLayout::State state;
    state.titleWidth = 400;
    state.detailsWidth = 400;
    state.titleText = "Title";
    state.detailsText = "Details";
    // Expected heights for one project and mode; dates holds for both the start and the due row.
    struct Case {
        const char *name;
        const QMProject *project;
        bool editing;
        double priority, dates, separator1, separator2;
        bool detailsShown;
    };
    const Case cases[] = {
        {"bare preview", &bare, false, 0, 0, 0, 0, false},
        {"bare editing", &bare, true, 40, 40, 20, 20, true},
        {"full preview", &full, false, 40, 40, 20, 20, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        state.editing = c.editing;
        const ProjectDetailLayout::Fill f = ProjectDetailLayout::fill(*c.project, state);
        EXPECT_EQ(f.priority, c.priority);
        EXPECT_EQ(f.startDate, c.dates);
        EXPECT_EQ(f.dueDate, c.dates);
        EXPECT_EQ(f.separator1, c.separator1);
        EXPECT_EQ(f.separator2, c.separator2);
        EXPECT_EQ(f.detailsShown, c.detailsShown);
        // The height is 0 exactly when the details are hidden. When they are shown, the exact
        // value depends on the font, so only the minimum of 40 is checked.
        EXPECT_EQ(f.details == 0, !c.detailsShown);
        if (c.detailsShown) {
            EXPECT_GE(f.details, 40);
        }
        EXPECT_GE(f.title, 50);
    }
    // A long title wraps and grows its row by its lines.
    const QFont font;
    // A single line gets the minimum height of 50, and four lines must come out higher; by how
    // much is left to the font.
    const double one = ProjectDetailLayout::titleHeight("T", font, 500);
    EXPECT_EQ(one, 50);
    EXPECT_GT(ProjectDetailLayout::titleHeight("T\nT\nT\nT", font, 500), one);
}

// The Details row holds every line its field shows, in preview and while
// editing: words wrap at the field's own width, and the row is as high as
// those lines and its margins.
TEST_F(ProjectDetailPanelTest, TheDetailsRowFitsTheLinesItsFieldShows)
{
    EntityProject *p = project("Kitchen");
    for (const int lines : {2, 3}) {
        for (const bool editing : {false, true}) {
            SCOPED_TRACE(testing::Message() << lines << " lines, " << (editing ? "editing" : "preview"));
            // This first panel, with a one-letter text, only serves to measure the font and the
            // width of the field. The real text is built from those and shown in a second panel.
            p->setDetails("x");
            open(p);
            QPlainTextEdit *field = panel->textFieldDetails();
            // Words enough for the lines at the field's width (the last
            // line half full), the last one a long word as a price list has.
            const QFontMetricsF metrics(field->font());
            const double width = field->viewport()->width();
            // Guards the loop below: with a width near zero it would stop at once and the text
            // would not wrap as planned.
            ASSERT_GT(width, 100);
            QString text = QStringLiteral("Waiting for the final prices from");
            while (metrics.horizontalAdvance(text) < (lines - 0.5) * width)
                text += QStringLiteral(" Copperleaf");
            p->setDetails(text);
            open(p);
            if (editing)
                panel->clickButtonEdit();
            QApplication::processEvents();
            // Fetched again because the second open() deleted the panel that owned the earlier
            // field.
            field = panel->textFieldDetails();
            ASSERT_EQ(field->toPlainText(), text);
            const QTextBlock block = field->document()->firstBlock();
            // Checks the premise: if the words wrapped into another number of lines, the height
            // checks below would test a different case.
            ASSERT_EQ(block.layout()->lineCount(), lines) << "the words wrap into that many lines";
            // The end of the text lies inside the field, the field inside the row.
            QTextCursor end(field->document());
            end.movePosition(QTextCursor::End);
            // Both values are in viewport coordinates, so a last line that is cut off or scrolled
            // out of view shows up as a bottom beyond the height.
            EXPECT_LE(field->cursorRect(end).bottom(), field->viewport()->height());
            const QRect inRow = field->geometry();
            EXPECT_LE(inRow.bottom(), panel->row(Row::Details)->height());
            // No taller than the lines and the row's margins.
            const double shown = field->document()->documentLayout()->blockBoundingRect(block).height();
            // The text height is rounded up, 23 is added and the result is never below 40. A text
            // of 30.4 gives 31 + 23 = 54, one of 15 gives 38 and so 40.
            EXPECT_EQ(height(Row::Details), std::max(std::ceil(shown) + 23, 40.0));
        }
    }
}

// A narrower or wider panel wraps the details into more or fewer lines:
// the row follows at once, never cutting the last line nor keeping an
// empty one.
TEST_F(ProjectDetailPanelTest, TheDetailsRowFollowsTheWidthOfThePanel)
{
    EntityProject *p = project("Kitchen");
    for (const bool editing : {false, true}) {
        SCOPED_TRACE(editing ? "editing" : "preview");
        p->setDetails("x");
        open(p);
        QPlainTextEdit *field = panel->textFieldDetails();
        // One line at the first width, two at the narrower one.
        const QFontMetricsF metrics(field->font());
        const double wide = field->viewport()->width();
        QString text = QStringLiteral("Ask for the tiles");
        // Tries the next word before adding it, so the text ends more than 20 pixels short of the
        // full width. It nearly fills one line in the 600 wide panel and needs a second one at
        // 420.
        while (metrics.horizontalAdvance(text + QStringLiteral(" tiles")) < wide - 20)
            text += QStringLiteral(" tiles");
        p->setDetails(text);
        open(p);
        if (editing)
            panel->clickButtonEdit();
        field = panel->textFieldDetails();
        // Reads the layout anew at each call, so the same lambda serves every width in the loop.
        const auto lines = [&] { return field->document()->firstBlock().layout()->lineCount(); };
        // Works out the expected row height from the current wrapping, with the same 23 and
        // minimum of 40 as in the test above.
        const auto fits = [&] {
            const QTextBlock block = field->document()->firstBlock();
            const double shown = field->document()->documentLayout()->blockBoundingRect(block).height();
            return std::max(std::ceil(shown) + 23, 40.0);
        };
        // Going back to 600 shows that the row also shrinks again; a row that could only grow
        // would pass the first two widths.
        for (const int width : {600, 420, 600}) {
            SCOPED_TRACE(width);
            panel->resize(width, panel->height());
            QApplication::processEvents();
            EXPECT_EQ(lines(), width == 600 ? 1 : 2);
            EXPECT_EQ(height(Row::Details), fits());
            EXPECT_LE(field->geometry().bottom(), panel->row(Row::Details)->height());
        }
    }
}

TEST_F(ProjectDetailPanelTest, EditDoneAndTheStatusRules)
{
    // Work is created with true and is the category that the row's delete button falls back to
    // further down.
    EntityCategory *work = category("Work", 1, true);
    category("Home", 2);
    EntityProject *p = project("Kitchen");
    // Cleared, so that the Work expected later does not simply come from the record.
    p->setCategory(nullptr);
    open(p);
    EXPECT_FALSE(panel->editing());
    EXPECT_FALSE(panel->buttonBack()->isVisible()) << "Cancel only in edit mode";
    EXPECT_EQ(height(Row::Priority), 0);
    EXPECT_EQ(height(Row::StartDate), 0);
    panel->clickButtonEdit();
    EXPECT_TRUE(panel->editing());
    EXPECT_TRUE(panel->buttonBack()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), panel->textFieldTitle());
    EXPECT_EQ(height(Row::Priority), 40);
    EXPECT_EQ(height(Row::StartDate), 40);
    EXPECT_EQ(height(Row::Seperator1), 20);
    EXPECT_GE(height(Row::Details), 40);

    // Choosing Done in the popup stamps the copy with a completion date, and choosing Open takes
    // it away again.
    panel->changePopUp(Row::Status, 3);
    EXPECT_EQ(panel->currentProject().expirationDate(), at(2024, 5, 2, 10));
    panel->changePopUp(Row::Status, 0);
    EXPECT_FALSE(panel->currentProject().expirationDate().isValid());
    // Done once more, so there is a date for the delete button to keep. That button resets the
    // status but, unlike the popup, leaves the date alone.
    panel->changePopUp(Row::Status, 3);
    panel->clickButtonDelete(Row::Status);
    EXPECT_EQ(panel->currentProject().status(), TaskStatus::Open);
    EXPECT_TRUE(panel->currentProject().expirationDate().isValid()) << "the delete button keeps the done date";
    panel->clickButtonDelete(Row::Category);
    EXPECT_EQ(panel->currentProject().category(), work);

    // Sets up what the closing click has to store: a status of Done and an emptied title, which
    // must not overwrite the record's own.
    panel->changePopUp(Row::Status, 3);
    panel->textFieldTitle()->setPlainText(QString());
    // Everything posted so far is forgotten, so the list checked at the end shows that storing
    // posts one single ProjectChange.
    posted.clear();
    panel->clickButtonEdit();
    EXPECT_FALSE(panel->editing());
    EXPECT_EQ(p->title(), "Kitchen") << "an emptied title is the record's again";
    EXPECT_EQ(p->status(), TaskStatus::Done);
    EXPECT_TRUE(p->expirationDate().isValid());
    EXPECT_EQ(postedNames(), QStringList{"ProjectChange"});
}

TEST_F(ProjectDetailPanelTest, DoneRefusedKeepsEditingAndCancelRestores)
{
    EntityProject *p = project("Kitchen");
    // The task starts on 5 May. Moving the project's start to 10 May puts it after its own task,
    // and that is what Done refuses below.
    taskOf(p, "Tiles", 0)->setStartDate(at(2024, 5, 5));
    open(p);
    panel->clickButtonEdit();
    DatePicker *start = panel->datePicker(Row::StartDate);
    // The picker's calls are made by hand, opening before done. The time of 15:00 is dropped: the
    // copy receives 10 May at the start of the day.
    panel->datePickerWillShowPopover(start);
    panel->datePickerClickButtonDone(start, {}, at(2024, 5, 10, 15), 0);
    EXPECT_EQ(panel->currentProject().startDate(), at(2024, 5, 10));
    // Queued before the click, because the alert comes up and is answered while the click is still
    // being handled.
    alerts.answer("OK");
    panel->clickButtonEdit();
    EXPECT_EQ(alerts.titles(), QStringList{"Invalid Start Date"});
    EXPECT_TRUE(panel->editing());
    // A refused Done keeps the rejected date in the copy, so the user can correct it instead of
    // starting over.
    EXPECT_EQ(panel->currentProject().startDate(), at(2024, 5, 10));

    // Cancel brings the copy back to the record, which never received the new date.
    panel->clickButtonBack();
    EXPECT_FALSE(panel->editing());
    EXPECT_FALSE(panel->currentProject().startDate().isValid());
    EXPECT_FALSE(p->startDate().isValid());
}

TEST_F(ProjectDetailPanelTest, TheTaskBlockCountsAndFollowsChanges)
{
    EntityProject *empty = project("Empty");
    // A project without tasks must read 0 %, although there is no total to divide by.
    open(empty);
    EXPECT_EQ(panel->procentComplite()->text(), "(0 %)");
    // The empty list still takes the height of one row. With three tasks it is 3 * 51 = 153, as
    // checked further down.
    EXPECT_EQ(panel->tableViewTasks()->height(), 51);
    EXPECT_EQ(panel->taskBundleView()->openTasks(), 0);
    EXPECT_EQ(panel->taskBundleView()->doneTasks(), 0);

    EntityProject *p = project("Kitchen");
    taskOf(p, "A", 3);
    taskOf(p, "B", 3);
    EntityTask *open1 = taskOf(p, "C", 0);
    open(p);
    // Two of three tasks are done, 66.67 percent; the label cuts the fraction off and does not
    // round to 67.
    EXPECT_EQ(panel->procentComplite()->text(), "(66 %)");
    EXPECT_EQ(panel->taskBundleView()->openTasks(), 1);
    EXPECT_EQ(panel->taskBundleView()->doneTasks(), 2);
    EXPECT_EQ(panel->taskBlockProgressView()->completedTasksCount(), 2);
    EXPECT_EQ(panel->tableViewTasks()->height(), 153);

    // Changed in memory without a save. TaskChange is then posted by hand, and three of three
    // tasks done read as 100 percent.
    open1->setStatus(TaskStatus::Done);
    NotificationCenter::defaultCenter().post(QStringLiteral("TaskChange"));
    EXPECT_EQ(panel->procentComplite()->text(), "(100 %)");

    // A task attached while editing survives Done.
    panel->clickButtonEdit();
    // Linked to the record after the edit began, so the copy was made without it. If Done simply
    // wrote back the copy's set of tasks, this link would be lost; the count of 4 is A, B, C and
    // Late.
    EntityTask *late = taskOf(p, "Late", 0);
    ASSERT_TRUE(DBWorker::saveContext().ok());
    NotificationCenter::defaultCenter().post(QStringLiteral("AddCurrentTasksWindowDone"));
    panel->clickButtonEdit();
    EXPECT_EQ(late->project(), p);
    EXPECT_EQ(p->task().toVector().size(), 4u);
}

// The "Add Contact" pick list as the user works it: every contact by full
// name, the project's own checked; a click checks a row, Done links exactly
// the checked records.
TEST_F(ProjectDetailPanelTest, TheAddContactListOffersEveryContactAndLinksTheChecked)
{
    EntityProject *p = project("Kitchen");
    EntityContacts *mia = contact("Mia", "Laurent");
    EntityContacts *anna = contact("Anna", "Berg");
    contact("Jon", "Dahl");
    // Anna is linked beforehand, so the list has to open with her row already checked.
    p->setToMany(EntityProject::Rel::delegateToUser, {anna});
    open(p);
    PopUpContact *pick = panel->popUpContacts();
    QTest::mouseClick(pick, Qt::LeftButton, {}, pick->rect().center());
    ASSERT_TRUE(pick->isPopoverShown());
    QListView *view = pick->controller()->tableViewData();
    // Writes each row as its title, with a star behind it when checked, so that one comparison
    // covers order, names and check marks.
    const auto rows = [&] {
        QStringList titles;
        for (int row = 0; row < view->model()->rowCount(); ++row)
            titles << view->model()->index(row, 0).data().toString() +
                          (view->model()->index(row, 0).data(PickListModel::CheckedRole).toBool() ? "*" : "");
        return titles;
    };
    EXPECT_EQ(rows(), (QStringList{"Anna Berg*", "Jon Dahl", "Mia Laurent"}));
    // Row 2 is Mia, as the list runs Anna, Jon, Mia although Mia was created first.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->model()->index(2, 0)).center());
    EXPECT_EQ(rows(), (QStringList{"Anna Berg*", "Jon Dahl", "Mia Laurent*"}));
    pick->controller()->buttonDone()->click();
    EXPECT_FALSE(pick->isPopoverShown());
    std::vector<EntityContacts *> linked = p->delegateToUser().toVector();
    // Both vectors are sorted by address, so the comparison does not depend on the order in which
    // the relation returns its records.
    std::sort(linked.begin(), linked.end());
    std::vector<EntityContacts *> expected{anna, mia};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(linked, expected);
}

TEST_F(ProjectDetailPanelTest, ChipsOnTheGridAndThePickList)
{
    EntityProject *p = project("Kitchen");
    EntityContacts *anna = contact("Anna", "Berg");
    EntityContacts *jon = contact("Jon", "Dahl");
    EntityContacts *mia = contact("Mia", "Laurent");
    open(p);
    // A fixed width makes the grid predictable. Three chips stand 70 apart at 25, 95 and 165; the
    // add button then starts a second line at y 90, and two lines of 90 make the row 180 high.
    panel->row(Row::Contact)->setFixedWidth(300);
    QApplication::processEvents();
    // Outside edit mode the pick list stores at once, without a notification.
    posted.clear();
    // The ids go in as Mia, Anna, Jon, yet Anna's chip comes first and Jon's second, so the grid
    // does not follow the order of picking.
    panel->toPopUpSelected(panel->popUpContacts(),
                           {QVariant(DBWorker::getIdFromObject(mia)), QVariant(DBWorker::getIdFromObject(anna)),
                            QVariant(DBWorker::getIdFromObject(jon))});
    QApplication::processEvents();
    EXPECT_EQ(p->delegateToUser().toVector().size(), 3u);
    EXPECT_FALSE(store()->hasChanges());
    EXPECT_TRUE(posted.empty());
    ASSERT_EQ(panel->contactViews().size(), 3u);
    QList<int> xs;
    for (ContactItemView *chip : panel->contactViews())
        xs << chip->x();
    EXPECT_EQ(xs, (QList<int>{25, 95, 165}));
    EXPECT_EQ(ContactItemView::titleOf(panel->contactViews()[0]->contact()), "Anna");
    EXPECT_EQ(panel->viewContactAdd()->pos(), QPoint(25, 90));
    EXPECT_EQ(panel->row(Row::Contact)->heightConstraint()->constant(), 180);

    // In edit mode the copy only; Cancel drops it.
    panel->clickButtonEdit();
    panel->deleteContactItem(jon);
    EXPECT_EQ(panel->contactViews().size(), 2u);
    // The chip is gone from the panel while the record still has all three contacts, so Cancel can
    // bring it back.
    EXPECT_EQ(p->delegateToUser().toVector().size(), 3u);
    panel->clickButtonBack();
    EXPECT_EQ(panel->contactViews().size(), 3u);

    // A chip's double click opens the contact's panel through the factory.
    std::vector<EntityContacts *> opened;
    // Notes the contact it is asked for and returns no panel, which is enough to see that the
    // double click got here with the right record.
    PanelFactories::contactPanel = [&](EntityContacts *c) -> DetailPanel * {
        opened.push_back(c);
        return nullptr;
    };
    QTest::mouseDClick(panel->contactViews()[1], Qt::LeftButton);
    EXPECT_EQ(opened, std::vector<EntityContacts *>{jon});
    // The factory is shared beyond this test and its lambda refers to the local vector, so it is
    // reset before that vector goes out of scope.
    PanelFactories::contactPanel = nullptr;
}

TEST_F(ProjectDetailPanelTest, ADeletedProjectSavesNothingAndItsPanelGoes)
{
    EntityProject *p = project("Kitchen");
    open(p, PanelPlacement::Pushed);
    ASSERT_EQ(stack->detailViewControllersArray().size(), 1u);
    panel->clickButtonEdit();
    // The record is deleted and saved in the middle of an edit, so the next click on the edit
    // button is a Done with nothing left to write to.
    store()->deleteRecord(p);
    ASSERT_TRUE(DBWorker::saveContext().ok());
    posted.clear();
    panel->clickButtonEdit();
    EXPECT_TRUE(posted.empty());
    EXPECT_FALSE(store()->hasChanges());
    // The stack is checked only after events have run, since the panel may leave it later than the
    // click.
    QApplication::processEvents();
    EXPECT_TRUE(stack->detailViewControllersArray().empty());
}

TEST_F(ProjectDetailPanelTest, ADeletedProjectGetsNoNewOrAttachedTask)
{
    EntityProject *p = project("Kitchen");
    int asked = 0;
    // Counts how often a window for a new task is requested; the count has to stay at 0.
    PanelFactories::newTaskWindow = [&asked](const NewTaskPresets &) -> QWidget * {
        ++asked;
        return new QWidget;
    };
    open(p, PanelPlacement::Pushed);
    // The deletion is not saved here, so the panel must already refuse while it is merely pending.
    store()->deleteRecord(p);
    panel->addTask(0);
    panel->addTask(1);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(panel->windowNewTask(), nullptr);
    // Looks through the top-level widgets for the window that attaches existing tasks. A hidden
    // one does not count.
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<AddCurrentTasksWindow *>(w) && w->isVisible());
    // Reset because the lambda refers to the local counter, which ends with this test.
    PanelFactories::newTaskWindow = nullptr;
}

TEST_F(ProjectDetailPanelTest, BackPopsThePushedPanel)
{
    EntityProject *p = project("Kitchen");
    open(p, PanelPlacement::Pushed);
    // A pushed panel shows this button in preview too, with the text Back; an embedded one shows
    // it only during an edit.
    EXPECT_TRUE(panel->buttonBack()->isVisible());
    EXPECT_EQ(panel->buttonBack()->text(), "Back");
    panel->clickButtonBack();
    QApplication::processEvents();
    EXPECT_TRUE(stack->detailViewControllersArray().empty());
}

// While the panel edits, a task saved elsewhere with this project and a
// delegate links both to it: the panel's Done keeps those links beside the
// user's own edits (its copy holds the whole sets).
TEST_F(ProjectDetailPanelTest, DoneKeepsWhatWasLinkedElsewhereWhileEditing)
{
    EntityProject *p = project("Kitchen");
    EntityTask *mine = taskOf(p, "Tiles", 0);
    EntityContacts *anna = contact("Anna", "Berg");
    open(p, PanelPlacement::Pushed);
    panel->clickButtonEdit();
    ASSERT_TRUE(panel->editing());
    panel->textFieldDetails()->setFocus();
    // Typed as key events, so the text reaches the field as a user's edit would.
    QTest::keyClicks(panel->textFieldDetails(), "typed");

    // Elsewhere: a new task of the project, delegated to Anna.
    QMTask made;
    made.setTitle("Order sink");
    made.setType(TaskType::ToDo);
    made.setProject(p);
    made.setDelegateToUser(anna);
    ASSERT_TRUE(TaskManager::saveTaskTemp(made, true));
    // Confirms the premise: saving the delegated task has also linked Anna to the project itself.
    // The panel's copy was made before that and knows neither her nor the new task.
    ASSERT_TRUE(p->delegateToUser().contains(anna));

    panel->clickButtonEdit();
    EXPECT_FALSE(panel->editing());
    EXPECT_EQ(p->details(), "typed");
    EXPECT_TRUE(p->task().contains(made.task()));
    EXPECT_TRUE(p->task().contains(mine));
    EXPECT_TRUE(p->delegateToUser().contains(anna));
    // The link is checked from the task's side as well, since the project's set alone would not
    // show a task that lost its project.
    EXPECT_EQ(made.task()->project(), p);
}

} // namespace project_detail_panel_test

namespace project_detail_panel_test
{
namespace
{
// How the project panel is when the same project is saved elsewhere.
enum class PanelWhen { Preview, EditingDetails, EditingTitle };

// One round of the test below: the state the panel is in when the other save happens, and the
// texts expected afterwards.
struct SavedElsewhereCase {
    const char *name;
    PanelWhen when;
    // What the panel's title field shows right after the other save.
    const char *shownTitle;
    // The record after the panel's Done (preview: nothing to finish).
    const char *storedTitle;
    const char *storedDetails;
};
} // namespace

// Another window, Undo or a list saves the project: the panel shows the
// record's newest values at once; while it edits, the fields its user has
// not touched take them and Done writes only the user's own.
TEST_F(ProjectDetailPanelTest, ASaveElsewhereShowsAtOnceAndDoneKeepsIt)
{
    const SavedElsewhereCase cases[] = {
        {"preview", PanelWhen::Preview, "Bathroom", "Bathroom", "plan"},
        {"editing the details", PanelWhen::EditingDetails, "Bathroom", "Bathroom", "plan typed"},
        {"editing the title", PanelWhen::EditingTitle, "Kitchen typed", "Kitchen typed", "plan"},
    };
    for (const SavedElsewhereCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new project for each round, so a title or status stored by an earlier round cannot
        // pass for this one's result.
        EntityProject *p = project("Kitchen");
        p->setDetails("plan");
        open(p, PanelPlacement::Pushed);
        if (c.when != PanelWhen::Preview) {
            panel->clickButtonEdit();
            ASSERT_TRUE(panel->editing());
            QPlainTextEdit *field =
                c.when == PanelWhen::EditingTitle ? panel->textFieldTitle() : panel->textFieldDetails();
            field->setFocus();
            // Typing at the end appends: "plan" becomes "plan typed" and "Kitchen" becomes
            // "Kitchen typed".
            field->moveCursor(QTextCursor::End);
            QTest::keyClicks(field, " typed");
        }

        // Elsewhere: a new title and the status Done.
        QMProject other(p);
        other.setTitle("Bathroom");
        other.setStatus(TaskStatus::Done);
        ASSERT_TRUE(ProjectManager::saveProjectTemp(other));

        // No events are processed between the save and these checks, so the panel has to update
        // during the save itself.
        EXPECT_EQ(panel->textFieldTitle()->toPlainText(), QString::fromUtf8(c.shownTitle));
        EXPECT_EQ(panel->popUp(Row::Status)->title(), QMLocalized("Done"));
        // In preview the edit button is left alone, because a click would start an edit instead of
        // finishing one.
        if (c.when == PanelWhen::Preview)
            EXPECT_EQ(panel->previewLabel(Row::Status)->text(), QMLocalized("Done"));
        else
            panel->clickButtonEdit(); // Done
        EXPECT_FALSE(panel->editing());
        EXPECT_EQ(p->title(), QString::fromUtf8(c.storedTitle));
        EXPECT_EQ(p->details(), QString::fromUtf8(c.storedDetails));
        // The status came from the other save and was not touched in the panel, so Done must leave
        // it as it is.
        EXPECT_EQ(p->status(), TaskStatus::Done);
        // Takes this round's panel off the stack, so the next one starts with an empty stack.
        stack->removeAllDetail();
        QApplication::processEvents();
    }
}

TEST_F(ProjectDetailPanelTest, AProjectDeletedElsewhereEmptiesItsPanel)
{
    EntityProject *p = project("Kitchen");
    open(p);
    ASSERT_TRUE(panel->isVisible());
    store()->deleteRecord(p);
    ASSERT_TRUE(DBWorker::saveContext().ok());
    // Checked without processing events: the embedded panel, which is on no stack, is hidden by
    // the time the save returns.
    EXPECT_FALSE(panel->isVisible());
}

} // namespace project_detail_panel_test
