/*
 * Drives a task's detail panel through its preview and edit modes and checks what appears on
 * screen and what reaches the stored record. A test stores a task, opens a panel on it through the
 * fixture, clicks or types, and then compares three things: the panel's rows, the working copy
 * behind currentTask(), and the record itself. The copy takes the edits made in edit mode, and the
 * record is expected to change at Done, except for the check box, which saves at once in preview.
 * Two tests skip the panel and call the layout functions directly with plain values. Fakes stand
 * in for the opener, the linked records' panels, alerts, opened links and the system calendar, so
 * the effects that leave the panel can be counted.
 */
#include "../model/ModelFixture.h"

#include "model/TaskManager.h"
#include "platform/NotificationCenter.h"
#include "platform/SystemContacts.h"
#include "platform/UserDefaults.h"
#include "platform/calendar/InMemoryEventStore.h"
#include "shell/main_window/DetailPanelStack.h"
#include "shell/main_window/PanelFactories.h"
#include "shell/main_window/TabsViewController.h"
#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/EntityEmail.h"
#include "store/EntityLocation.h"
#include "store/EntityProject.h"
#include "support/PanelStackHolder.h"
#include "support/ScriptedAlerts.h"
#include "support/TestScreenHost.h"
#include "support/UrlRecorder.h"
#include "task_editor/TaskDetailLayout.h"
#include "task_editor/TaskDetailViewController.h"
#include "task_editor/location/LocationPopup.h"
#include "uikit/controls/DatePicker.h"
#include "uikit/controls/DatePickerController.h"
#include "uikit/controls/QMPopUpButton.h"
#include "uikit/popover/Popover.h"
#include "uikit/rows/LongTextEdit.h"
#include "uikit/rows/RowItemView.h"
#include "uikit/style/QMString.h"
#include "uikit/views/TextPieces.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrlQuery>
#include <functional>

namespace
{
// Receives the panel's call when Back is clicked. The override counts and does not call the base
// class, so a test can check that the panel reported back exactly once without any window reacting
// to it.
class Opener : public TabsViewController
{
public:
    using TabsViewController::TabsViewController;
    void dismissDeteilViewController() override { ++dismissed; }
    int dismissed = 0;
};

// A contact panel made by the fake factory.
class ContactPanel : public DetailPanel
{
public:
    // The contact pointer is borrowed from the store and stays public, so the panel must not be
    // asked for its record after that contact is gone.
    explicit ContactPanel(EntityContacts *c) : contact(c) {}
    Kind kind() const override { return Kind::ContactPanel; }
    Record *shownRecord() const override { return contact; }
    EntityContacts *contact;
};

// A company or project panel made by the fake factories.
class FakeRecordPanel : public DetailPanel
{
public:
    EntityCompany *company = nullptr;
    EntityProject *project = nullptr;
    // Exactly one of the two pointers is meant to be set by the factory that makes the panel; with
    // both set the company wins, with neither the result is null. The casts are needed because the
    // two branches of a conditional must share a type, and the two record classes meet only in
    // their base.
    Record *shownRecord() const override
    {
        return company ? static_cast<Record *>(company) : static_cast<Record *>(project);
    }
};

// Adds a host area, an opener and a panel stack to the model fixture, whose store, fake calendar,
// clock helpers and list of posted notifications the tests use directly. Panels are shown in the
// real stack, so opening, raising and closing them runs through the same calls as in the window.
class TaskDetailPanelTest : public ModelFixture
{
protected:
    void SetUp() override
    {
        ModelFixture::SetUp();
        PanelStackHolder::open(area, stack);
    }
    // The stack is closed before the model fixture is torn down, so that panels still open go away
    // while their records exist. The factories are reset because tests set them to lambdas that
    // hold references to local counters, and those counters are gone once the test body returns.
    void TearDown() override
    {
        PanelStackHolder::close(stack);
        PanelFactories::reset();
        ModelFixture::TearDown();
    }
    // Saves first, so that what the test has just set on its records is stored before the panel
    // reads them and is not mistaken for the panel's own change. The delegate is set before
    // showing, and the events are processed so that work queued by the opening is done when the
    // caller looks. The panel is handed to the stack; tests do not delete it.
    TaskDetailViewController *open(EntityTask *record)
    {
        EXPECT_TRUE(DBWorker::saveContext().ok());
        panel = new TaskDetailViewController(record);
        panel->delegate = &opener;
        stack->showDetail(panel, &opener);
        QApplication::processEvents();
        return panel;
    }
    // Reads the row's height constraint, not the widget's laid-out size, so the answer does not
    // depend on whether a layout pass has run. A height of 0 means the row is closed.
    double height(TaskRow row) const { return panel->row(row)->heightConstraint()->constant(); }
    // A stored Appointment with every number set, as tasks made by the
    // editors are (an absent number counts as a change).
    EntityTask *appointment(const QString &title)
    {
        using A = EntityTask::Attr;
        // Runs from 9:00 to 10:00 on 3 May 2024. Tests that change the dates or alerts rely on
        // these hours, for example when moving the end to 9:00 makes the task end as it starts.
        EntityTask *t = storedTask(title, 1, at(2024, 5, 3, 9), at(2024, 5, 3, 10));
        t->setOptionalBoolean(A::allowsContentModifications, true);
        t->setOptionalBoolean(A::dueSomeDay, false);
        t->setOptionalBoolean(A::wasCreatedOffCalendar, true);
        // All four colour parts are stored as 1, a value that the calendar test later sees
        // replaced by the chosen calendar's own colour.
        for (int attr : {A::colorCalendarR, A::colorCalendarG, A::colorCalendarB, A::colorCalendarA})
            t->setDecimal(attr, 1);
        return t;
    }

    // The order of these members matters: the opener is built with the address of the area, and
    // members are destroyed in reverse, so the stack goes before the opener and the area that its
    // panels refer to.
    TestScreenHost area;
    Opener opener{&area};
    std::unique_ptr<DetailPanelStack> stack;
    // Turns null by itself once the panel object is deleted, so it cannot dangle after the stack
    // has dropped the panel. Each open() points it at the newest panel.
    QPointer<TaskDetailViewController> panel;
};
} // namespace

// ---------------------------------------------------------------- the fill table

TEST_F(TaskDetailPanelTest, FillHeightsAndTextsByTaskAndMode)
{
    // Taken from the same localized strings as the layout uses, so the comparison does not depend
    // on the language. It is expected both for tasks without a rule and for a rule that has no
    // end.
    const QString never = TaskFieldPopups::localizedPicker("basicRecurrence.never");
    struct Case {
        const char *name;
        std::function<void(QMTask &)> make;
        // Three flags in this order, as the cases use them: edit mode, changes allowed,
        // invitation. So {false, false, true} is the preview of a read-only invitation, and {true,
        // true, false} is a task being edited.
        TaskDetailLayout::State state;
        std::map<TaskRow, double> heights;
        QString dueText, dueTitle, endRepeatText;
    };
    const std::vector<Case> cases = {
        {"someday",
         [](QMTask &t) {
             // Someday leaves a single date row: the due row stays at 40 and carries the word,
             // while the start row, both alert rows and the two separators fall to 0.
             t.setType(TaskType::ToDo);
             t.setDueSomeDay(true);
         },
         {false, true, false},
         {{TaskRow::StartDate, 0},
          {TaskRow::EndDate, 40},
          {TaskRow::Alert, 0},
          {TaskRow::SecondAlert, 0},
          {TaskRow::Seperator2, 0},
          {TaskRow::Seperator3, 0}},
         "Someday",
         "Due Date",
         never},
        {"email call",
         [this](QMTask &t) {
             // An email or call has one date, kept in the due field but titled "Start Date". That
             // is why the start row is 0 and the EndDate row is 40 here, a pairing that looks
             // swapped at first sight.
             t.setType(TaskType::EmailCall);
             t.setDueDate(at(2024, 5, 3, 10));
         },
         {false, true, false},
         {{TaskRow::StartDate, 0}, {TaskRow::EndDate, 40}, {TaskRow::Seperator2, 20}},
         "",
         "Start Date",
         never},
        {"repeating without end",
         [this](QMTask &t) {
             // For a repeating task the End Repeat row takes the place of the due row: one is 40
             // and the other 0. The daily rule carries no end, hence the "never" text in the row.
             t.setType(TaskType::Appointment);
             t.setStartDate(at(2024, 5, 3, 9));
             t.setRepeat("RRULE:FREQ=DAILY");
         },
         {false, true, false},
         {{TaskRow::EndRepeat, 40}, {TaskRow::StartDate, 40}, {TaskRow::EndDate, 0}},
         "None",
         "Due Date",
         never},
        {"read-only alerts",
         [this](QMTask &t) {
             // Both alerts are set and both rows are still 0, so it is the refused changes that
             // close them, not missing values.
             t.setType(TaskType::Appointment);
             t.setStartDate(at(2024, 5, 3, 9));
             t.setAlert(at(2024, 5, 3, 8));
             t.setSecondAlert(at(2024, 5, 3, 8, 30));
         },
         {false, false, false},
         {{TaskRow::Alert, 0}, {TaskRow::SecondAlert, 0}},
         "None",
         "Due Date",
         never},
        {"read-only invitation alerts",
         [this](QMTask &t) {
             // Differs from the case above in the third flag, which keeps the alert row of a
             // read-only invitation open at 40. The second row is 0; this task has no second
             // alert.
             t.setType(TaskType::Appointment);
             t.setStartDate(at(2024, 5, 3, 9));
             t.setAlert(at(2024, 5, 3, 8));
         },
         {false, false, true},
         {{TaskRow::Alert, 40}, {TaskRow::SecondAlert, 0}},
         "None",
         "Due Date",
         never},
        {"edit mode without dates",
         [](QMTask &t) { t.setType(TaskType::ToDo); },
         {true, true, false},
         {{TaskRow::StartDate, 40},
          {TaskRow::EndDate, 40},
          {TaskRow::Alert, 0},
          {TaskRow::Calendar, 40},
          {TaskRow::Location, 40},
          {TaskRow::Seperator2, 0},
          {TaskRow::Seperator3, 20}},
         "None",
         "Due Date",
         never},
        {"edit mode with an alert",
         [this](QMTask &t) {
             // One alert is enough to open both alert rows in edit mode, which gives the user a
             // place to add the second. In the case before, with neither dates nor alert, the
             // first alert row stays at 0.
             t.setType(TaskType::ToDo);
             t.setStartDate(at(2024, 5, 3));
             t.setAlert(at(2024, 5, 3, 8));
             t.setDetails("notes");
         },
         {true, true, false},
         {{TaskRow::Alert, 40}, {TaskRow::SecondAlert, 40}, {TaskRow::Seperator3, 20}},
         "None",
         "Due Date",
         never},
        {"preview with details",
         [](QMTask &t) { t.setDetails("notes"); },
         {false, true, false},
         {{TaskRow::Seperator3, 20}, {TaskRow::Calendar, 0}, {TaskRow::Location, 0}},
         "None",
         "Due Date",
         never},
    };
    // Each case starts from a fresh task, so nothing set by one reaches the next. Only the rows a
    // case names are compared; a row left out of its map is not checked at all.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QMTask t;
        c.make(t);
        const TaskDetailLayout::Fill f = TaskDetailLayout::fill(t, c.state);
        for (const auto &[row, h] : c.heights)
            EXPECT_EQ(f.heights.at(row), h) << int(row);
        // An empty expected text means "do not compare", not "expect nothing". The email call case
        // uses it, being the one case that sets a due date and so shows a formatted date in this
        // place.
        if (!c.dueText.isEmpty())
            EXPECT_EQ(f.dueText, c.dueText);
        EXPECT_EQ(f.dueTitle, c.dueTitle);
        EXPECT_EQ(f.endRepeatText, c.endRepeatText);
    }
}

// The look-up of tasks by their event, which Done of a calendar task needs
// ("Save All Future Tasks" finds the series' tasks by it), is made while the
// panel shows, in steps of the loop: Done finds it made.
TEST_F(TaskDetailPanelTest, APanelOfACalendarTaskMakesTheLookUpOfTasksByEventAhead)
{
    for (int i = 0; i < 3000; ++i) // several parts: one is made at a time
        storedTask(QStringLiteral("Other %1").arg(i), 0);
    EntityTask *linked = appointment("Weekly");
    linked->setCalendarID(QStringLiteral("series-1"));
    open(linked);
    // The wait runs the event loop, which is what lets the steps of the look-up happen. The 30
    // seconds are an upper limit; the wait ends as soon as the panel reports that it is done.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !panel->preparingTasksByEvent(); }, 30000));
    // A deadline of 0 has expired before the call starts, so it leaves no time to build anything:
    // true can come back only if the look-up was complete already.
    EXPECT_TRUE(DBWorker::prepareTasksWithCalendarID(QDeadlineTimer(0))) << "made already";
    // The 3000 other tasks were given no calendar ID in this test, so the series' ID must find the
    // linked task alone.
    EXPECT_EQ(DBWorker::getAllTasksWithCalendarID(QStringLiteral("series-1")).size(), 1u);
}

TEST_F(TaskDetailPanelTest, MeasuredRowsKeepTheirMinima)
{
    const QFont font = QApplication::font();
    // A one-letter title with no location fits in far less than 65, so this checks the lower
    // limit, which is the same in preview and in edit mode.
    EXPECT_EQ(TaskDetailLayout::titleRowHeight(false, "T", font, 400, "", font, 0), 65);
    EXPECT_EQ(TaskDetailLayout::titleRowHeight(true, "T", font, 400, "", font, 0), 65);
    QString many;
    // Gives 150 characters, too many for one line at a width of 300, so the title must wrap and
    // push the row above its minimum.
    for (int i = 0; i < 30; ++i)
        many += "word ";
    EXPECT_GT(TaskDetailLayout::titleRowHeight(true, many, font, 300, "", font, 0), 65);
    // The first flag is edit mode and the second says whether the task has details. Without
    // details the row is closed in preview but open at 40 in edit mode, where the user needs
    // somewhere to type; with details it grows with the text, here 300 characters.
    EXPECT_EQ(TaskDetailLayout::detailsRowHeight(false, false, "Details", font, 400), 0);
    EXPECT_EQ(TaskDetailLayout::detailsRowHeight(true, false, "Details", font, 400), 40);
    EXPECT_GT(TaskDetailLayout::detailsRowHeight(false, true, many + many, font, 300), 40);
}

// ---------------------------------------------------------------- modes

TEST_F(TaskDetailPanelTest, OpensInPreviewWithoutEmptyRows)
{
    // The task has no dates, alerts or details, so any open row among those checked would be an
    // empty one.
    open(storedTask("Plain", 0));
    EXPECT_EQ(panel->kind(), ShellController::Kind::TaskPanel);
    EXPECT_FALSE(panel->editing());
    for (TaskRow r : {TaskRow::StartDate, TaskRow::EndDate, TaskRow::Alert, TaskRow::SecondAlert})
        EXPECT_EQ(height(r), 0);
    for (TaskRow r : {TaskRow::Category, TaskRow::Status, TaskRow::Alert, TaskRow::Details})
        EXPECT_FALSE(panel->deleteButton(r)->isVisible());
    // Asks whether the box would show if the panel did, which stays true even when the test window
    // itself is not on screen. A plain isVisible() would also depend on every parent.
    EXPECT_TRUE(panel->checkBoxDone()->isVisibleTo(panel));
    EXPECT_EQ(panel->buttonEdit()->text(), "Edit");
    EXPECT_GE(height(TaskRow::Title), 65);
}

TEST_F(TaskDetailPanelTest, EditDoneSavesAndDoneWithoutChangesSavesNothing)
{
    EntityTask *record = appointment("Call Anna");
    open(record);
    // One button serves both ways: in preview it reads "Edit" and enters edit mode, in edit mode
    // it reads "Done" and saves. The tests therefore call the same method twice for a full round.
    panel->clickButtonEdit();
    EXPECT_TRUE(panel->editing());
    EXPECT_EQ(panel->buttonEdit()->text(), "Done");
    // Drops what opening and saving the record have posted, so that the empty list below speaks of
    // Done alone.
    posted.clear();
    panel->clickButtonEdit();
    EXPECT_FALSE(panel->editing());
    EXPECT_TRUE(postedNames().isEmpty());

    panel->clickButtonEdit();
    // Where the cursor stands after Edit is not assumed, so the "!" may land anywhere. The cursor
    // is then moved to the end before the "?" is typed, and only that last character is checked.
    QTest::keyClicks(panel->textFieldTitle(), "!");
    panel->textFieldTitle()->moveCursor(QTextCursor::End);
    QTest::keyClicks(panel->textFieldTitle(), "?");
    panel->clickButtonEdit();
    EXPECT_FALSE(panel->editing());
    EXPECT_TRUE(record->title().endsWith("?"));
    EXPECT_TRUE(postedNames().contains("TaskChange"));
}

// The Delegate pop-up shows the delegate alone until the user opens it;
// opened, it lists every contact, and a choice from it is saved by Done.
TEST_F(TaskDetailPanelTest, DelegatePopUpListsTheContactsWhenOpened)
{
    // Zed is created before Anna, so a list that reads Anna, Zed later on shows sorting by name
    // and not the order of creation.
    auto *zed = store()->create<EntityContacts>();
    zed->setFirstName("Zed");
    auto *anna = store()->create<EntityContacts>();
    anna->setFirstName("Anna");
    EntityTask *record = appointment("Call Zed");
    record->setDelegateToUser(zed);
    open(record);
    panel->clickButtonEdit();
    QMPopUpButton *delegate = panel->popUp(TaskRow::Contacts);
    // Before the menu is opened the list holds "None" and the current delegate, so index 1 means
    // Zed here. After showMenu() has filled it, index 1 means Anna; an index taken before the
    // opening would pick the wrong contact.
    EXPECT_EQ(delegate->items(), (QStringList{"None", "Zed"}));
    EXPECT_EQ(delegate->title(), "Zed");
    delegate->showMenu();
    EXPECT_EQ(delegate->items(), (QStringList{"None", "Anna", "Zed"}));
    EXPECT_EQ(delegate->title(), "Zed");
    // Closes the menu by hand, as a click on an item would, and then makes the choice by index.
    // The refilled list has to survive the hiding, or index 1 would no longer be Anna.
    delegate->buttonMenu()->hide();
    delegate->selectMenuItem(1);
    panel->clickButtonEdit(); // Done
    EXPECT_FALSE(panel->editing());
    EXPECT_EQ(record->delegateToUser(), anna);
    EXPECT_EQ(panel->previewLabel(TaskRow::Contacts)->text(), "Anna");
}

// The Company and Project pop-ups show the task's own alone until the user
// opens them, as the Delegate pop-up does; opened, they list every company
// or project, and a choice from the list is saved by Done.
TEST_F(TaskDetailPanelTest, CompanyAndProjectPopUpsListTheirRecordsWhenOpened)
{
    // In both pairs the record the task uses sorts last and is created first, so the opened list
    // must put the other one in front of it.
    auto *zeta = store()->create<EntityCompany>();
    zeta->setTitle("Zeta");
    auto *acme = store()->create<EntityCompany>();
    acme->setTitle("Acme");
    auto *zoo = store()->create<EntityProject>();
    zoo->setTitle("Zoo");
    auto *apex = store()->create<EntityProject>();
    apex->setTitle("Apex");
    EntityTask *record = appointment("Meet");
    record->setCompany(zeta);
    record->setProject(zoo);
    open(record);
    panel->clickButtonEdit();
    const struct {
        TaskRow row;
        QString own, other;
    } rows[] = {{TaskRow::Company, "Zeta", "Acme"}, {TaskRow::Project, "Zoo", "Apex"}};
    // Both choices are made in one stay in edit mode and saved by a single Done, so filling or
    // choosing in the second pop-up must not undo the first.
    for (const auto &r : rows) {
        SCOPED_TRACE(r.own.toStdString());
        QMPopUpButton *popUp = panel->popUp(r.row);
        EXPECT_EQ(popUp->items(), (QStringList{"None", r.own}));
        EXPECT_EQ(popUp->title(), r.own);
        popUp->showMenu();
        EXPECT_EQ(popUp->items(), (QStringList{"None", r.other, r.own}));
        EXPECT_EQ(popUp->title(), r.own);
        popUp->buttonMenu()->hide();
        // Index 1 was the task's own record until the menu opened and is the other one now, as the
        // title check after it confirms.
        popUp->selectMenuItem(1);
        EXPECT_EQ(popUp->title(), r.other);
    }
    panel->clickButtonEdit(); // Done
    EXPECT_FALSE(panel->editing());
    EXPECT_EQ(record->company(), acme);
    EXPECT_EQ(record->project(), apex);
    EXPECT_EQ(panel->previewLabel(TaskRow::Company)->text(), "Acme");
    EXPECT_EQ(panel->previewLabel(TaskRow::Project)->text(), "Apex");
}

// Texts longer than a field lays out at once: the panel shows their start,
// Edit gives the fields the whole texts, and Done saves them whole.
TEST_F(TaskDetailPanelTest, LongTextsShowTheirStartAndAreKeptWhole)
{
    const qsizetype preview = TaskDetailLayout::PreviewChars;
    const QChar ellipsis(0x2026);
    QString details;
    // Makes the details at least three times the preview limit, while the title built below passes
    // it by just five characters. Both a far and a near overrun are covered.
    while (details.size() < 3 * preview)
        details += QStringLiteral("the details go on and on ");
    const QString title = QString(preview + 5, QChar(u'T'));
    EntityTask *record = appointment(title);
    record->setDetails(details);
    open(record);
    // toPlainText() gives what the field has laid out, here the first part and an ellipsis, while
    // text() gives the whole text. Saving the laid-out text would cut the record and store the
    // ellipsis in it, so the two must not be mixed up.
    EXPECT_EQ(panel->textFieldDetails()->toPlainText(), details.left(preview) + ellipsis);
    EXPECT_EQ(panel->textFieldTitle()->toPlainText(), title.left(preview) + ellipsis);
    EXPECT_GE(height(TaskRow::Details), 40);

    panel->clickButtonEdit();
    EXPECT_EQ(panel->textFieldDetails()->text(), details);
    EXPECT_EQ(panel->textFieldTitle()->text(), title);
    panel->textFieldDetails()->setFocus();
    // The "!" has to follow the last character of the whole text, not the last one that was shown
    // in preview. That is what the saved details are compared with.
    panel->textFieldDetails()->moveCursor(QTextCursor::End);
    QTest::keyClicks(panel->textFieldDetails(), "!");
    panel->clickButtonEdit();
    EXPECT_FALSE(panel->editing());
    EXPECT_EQ(record->details(), details + QStringLiteral("!"));
    EXPECT_EQ(record->title(), title);
    EXPECT_EQ(panel->textFieldDetails()->toPlainText(), details.left(preview) + ellipsis);

    // Edit and Done without a change leave both texts as they were.
    panel->clickButtonEdit();
    panel->clickButtonEdit();
    EXPECT_EQ(record->details(), details + QStringLiteral("!"));
    EXPECT_EQ(record->title(), title);
}

// A mebibyte of details in one paragraph: Done after Edit without a change
// keeps it byte for byte; a character typed into it lands where it was
// typed and the rest is kept whole.
TEST_F(TaskDetailPanelTest, MebibyteOfDetailsSurvivesEditAndTyping)
{
    QString details(QChar(0x00a0)); // kept as it is, not made a space
    while (details.size() < 1024 * 1024)
        details += QStringLiteral("lorem ipsum dolor sit amet ");
    EntityTask *record = appointment("Long details");
    record->setDetails(details);
    open(record);

    panel->clickButtonEdit();
    // The same field serves both modes, so the pointer stays good across the following clicks on
    // Edit and Done.
    LongTextEdit *field = panel->textFieldDetails();
    // The text has no line break, so more than 100 blocks means that the field itself has cut the
    // long paragraph into pieces. Without such cuts the typing below would not cross a seam, and
    // block 100 would not exist.
    ASSERT_GT(field->document()->blockCount(), 100);
    panel->clickButtonEdit();
    ASSERT_FALSE(panel->editing());
    // Compared inside EXPECT_TRUE on purpose: EXPECT_EQ would print both texts on a failure, a
    // mebibyte each.
    EXPECT_TRUE(record->details() == details);

    panel->clickButtonEdit();
    QTextCursor cursor(field->document()->findBlockByNumber(100));
    // The block must be a continuation of the one before it, not the start of a real paragraph.
    // Typing at its very beginning tests the seam, where joining the pieces could add a line break
    // or misplace the character.
    ASSERT_TRUE(LongTextEdit::continues(cursor.block()));
    field->setFocus();
    field->setTextCursor(cursor);
    QTest::keyClicks(field, "x");
    panel->clickButtonEdit();
    ASSERT_FALSE(panel->editing());
    QString expected = details;
    // Block 0 starts at the beginning of the text and block n at cut number n - 1, so the start of
    // block 100 is cuts.at(99). The cuts are taken from the unedited details, as the "x" was typed
    // before it could shift anything.
    expected.insert(TextPieces::cuts(details).at(99), u'x');
    EXPECT_TRUE(record->details() == expected);
    EXPECT_EQ(record->details().size(), details.size() + 1);
}

// Edit, then Done with nothing changed, at a later launch: the store file,
// its did-saves and the notifications stay as they were, whatever numbers
// the task was stored without.
TEST_F(TaskDetailPanelTest, DoneWithoutChangesAtALaterLaunchWritesNothing)
{
    struct Case {
        const char *title;
        std::function<void()> make;
    };
    const std::vector<Case> cases{
        {"made by the editor without calendar access",
         [] {
             // Goes through the same service as the editor instead of setting fields on a record,
             // so the record lacks whatever numbers that path leaves out. The title must equal the
             // case's title, because the record is found again by it.
             QMTask made;
             made.setTitle("made by the editor without calendar access");
             made.setType(TaskType::ToDo);
             made.setPriority(TaskPriority::None);
             made.setStartDate(QDateTime(QDate(2024, 5, 3), QTime(9, 0)));
             made.setDueDate(QDateTime(QDate(2024, 5, 3), QTime(10, 0)));
             ASSERT_TRUE(TaskManager::saveTaskTemp(made, true));
         }},
        {"stored with few fields",
         [this] { storedTask("stored with few fields", 2, {}, at(2024, 5, 6, 8)); }},
        {"stored with every number", [this] { appointment("stored with every number"); }},
    };
    // A file that cannot be opened gives an empty array, so a log file that is absent both before
    // and after compares as equal and does not fail the test.
    const auto bytesOf = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        c.make();
        ASSERT_TRUE(DBWorker::saveContext().ok());
        // Closing every stack and asking for the store again plays the later launch. Records
        // fetched before this point belong to the closed store, which is why the task is looked up
        // anew by its title.
        StoreStacks::closeAll();
        ASSERT_NE(store(), nullptr);
        EntityTask *record = nullptr;
        for (EntityTask *t : store()->all<EntityTask>())
            if (t->title() == QLatin1String(c.title))
                record = t;
        ASSERT_NE(record, nullptr);
        const QDateTime modified = record->lastModificationDate();
        // Moves the clock to another day, so that a modification date written by Done would differ
        // from the one read just before.
        Clock::setFixed(at(2024, 5, 9, 12));
        open(record);
        const QString path = store()->path();
        // Read after open(), which saves by itself, so that this save does not count against Done.
        // The write-ahead log is compared as well, because a commit can land there while the main
        // file stays the same.
        const QByteArray file = bytesOf(path);
        const QByteArray wal = bytesOf(path + QStringLiteral("-wal"));
        int didSaves = 0;
        // Counts saves even if they change no byte, and hasChanges() further down covers the
        // opposite case: a record touched but not yet saved.
        const int token = store()->observeDidSave([&](const DidSaveInfo &) { ++didSaves; });
        posted.clear();

        panel->clickButtonEdit();
        ASSERT_TRUE(panel->editing());
        panel->clickButtonEdit();
        EXPECT_FALSE(panel->editing()) << "back to preview";
        EXPECT_EQ(didSaves, 0);
        EXPECT_TRUE(postedNames().isEmpty());
        EXPECT_FALSE(store()->hasChanges());
        EXPECT_EQ(record->lastModificationDate(), modified);
        EXPECT_EQ(bytesOf(path), file);
        EXPECT_EQ(bytesOf(path + QStringLiteral("-wal")), wal);

        // The observer holds a reference to this round's counter, so it has to be removed before
        // the counter goes out of scope and the next case saves.
        store()->removeDidSaveObserver(token);
        stack->removeAllDetail();
        QApplication::processEvents();
        // Back to a day before the edit, so that the next case's record is again stored earlier
        // than it is edited.
        Clock::setFixed(at(2024, 5, 2, 10, 0));
    }
}

TEST_F(TaskDetailPanelTest, EditIsRefusedForDoneReadOnlyAndBannedRepeatingTasks)
{
    // Three tasks, each with its own ground for refusal: the status Done, a flag that forbids
    // changes, and a repeat rule while the calendar bans repeat edits. The first two carry no
    // rule, so the ban does not touch them.
    EntityTask *done = storedTask("Done", 0);
    done->setStatus(TaskStatus::Done);
    EntityTask *readOnly = storedTask("Read only", 1, at(2024, 5, 3, 9), at(2024, 5, 3, 10));
    readOnly->setOptionalBoolean(EntityTask::Attr::allowsContentModifications, false);
    EntityTask *repeating = storedTask("Repeating", 1, at(2024, 5, 3, 9), at(2024, 5, 3, 10));
    repeating->setRepeat("RRULE:FREQ=DAILY");
    calendar.banRepeatEdits(true);
    for (EntityTask *record : {done, readOnly, repeating}) {
        SCOPED_TRACE(record->title().toStdString());
        open(record);
        panel->clickButtonEdit();
        EXPECT_FALSE(panel->editing());
        EXPECT_EQ(panel->buttonEdit()->text(), "Edit");
        stack->removeAllDetail();
    }
    open(readOnly);
    // A read-only task also loses its check box, since in preview a click on it would save a new
    // status straight away.
    EXPECT_FALSE(panel->checkBoxDone()->isVisibleTo(panel));
}

TEST_F(TaskDetailPanelTest, BackDropsEditsAndTellsTheOpener)
{
    EntityTask *record = appointment("Call Anna");
    open(record);
    panel->clickButtonEdit();
    // Changes the panel's working copy, not the record. Back must throw this copy away, so the
    // record keeps "Call Anna" although no one has asked to undo anything.
    panel->currentTask().setTitle("Changed");
    panel->clickButtonBack();
    QApplication::processEvents();
    EXPECT_TRUE(stack->detailViewControllersArray().empty());
    EXPECT_EQ(record->title(), "Call Anna");
    EXPECT_EQ(opener.dismissed, 1);
}

TEST_F(TaskDetailPanelTest, CloudChangeRereadsOnlyInPreview)
{
    EntityTask *record = appointment("Call Anna");
    open(record);
    record->setTitle("From the cloud");
    // The title is set on the record behind the panel's back, as a sync would do it. It is checked
    // right after the post with no event processing between, so the panel must reread within the
    // call.
    NotificationCenter::defaultCenter().post("iCloudChange");
    EXPECT_EQ(panel->textFieldTitle()->toPlainText(), "From the cloud");
    panel->clickButtonEdit();
    panel->currentTask().setTitle("Mine");
    record->setTitle("Again");
    // The same notification in edit mode: the record now says "Again", but the copy must keep
    // "Mine", or a sync would wipe out what the user is typing.
    NotificationCenter::defaultCenter().post("iCloudChange");
    EXPECT_EQ(panel->currentTask().title(), "Mine");
    EXPECT_TRUE(panel->editing());
}

TEST_F(TaskDetailPanelTest, CheckBoxSavesAtOnceInPreview)
{
    EntityTask *record = appointment("Call Anna");
    open(record);
    // In preview there is no Done to wait for, so each click must write the record at once. The
    // second click takes the status back to Open, and the panel stays in preview throughout.
    panel->checkBoxDone()->click();
    EXPECT_EQ(record->status(), TaskStatus::Done);
    EXPECT_EQ(panel->previewLabel(TaskRow::Status)->text(), "Done");
    EXPECT_EQ(panel->buttonEdit()->text(), "Edit");
    panel->checkBoxDone()->click();
    EXPECT_EQ(record->status(), TaskStatus::Open);
}

TEST_F(TaskDetailPanelTest, CheckBoxInEditModeSetsTheStatusDoneSaves)
{
    EntityTask *record = appointment("Call Anna");
    open(record);
    panel->clickButtonEdit();
    panel->checkBoxDone()->click();
    EXPECT_EQ(panel->currentTask().status(), TaskStatus::Done);
    // The check box and the Status pop-up show the same field, so ticking one must move the other.
    // Index 3 is the entry for Done in that pop-up.
    EXPECT_EQ(panel->popUp(TaskRow::Status)->selectIndex(), 3);
    EXPECT_EQ(record->status(), TaskStatus::Open); // nothing saved yet
    panel->clickButtonEdit();
    EXPECT_EQ(record->status(), TaskStatus::Done);
}

TEST_F(TaskDetailPanelTest, DoneRefusesABlankTitle)
{
    EntityTask *record = appointment("Call Anna");
    open(record);
    panel->clickButtonEdit();
    // Three spaces are not an empty string, so the refusal has to look at the trimmed title. No
    // alert is expected here: the panel stays in edit mode and puts the focus in the title.
    panel->textFieldTitle()->setPlainText("   ");
    posted.clear();
    panel->clickButtonEdit();
    EXPECT_TRUE(panel->editing());
    EXPECT_EQ(record->title(), "Call Anna");
    EXPECT_TRUE(postedNames().isEmpty());
    // Keyboard focus can be judged only in an active window. Where the platform does not activate
    // the test window, the last condition lets the check pass.
    EXPECT_TRUE(panel->textFieldTitle()->hasFocus() ||
                QApplication::focusWidget() == panel->textFieldTitle() || !panel->isActiveWindow());
}

TEST_F(TaskDetailPanelTest, RefusedSaveStaysInEditMode)
{
    ScriptedAlerts alerts;
    // The reply is queued before Done is clicked, because the alert comes up inside that click and
    // needs its answer there.
    alerts.answer(1000);
    EntityTask *record = appointment("Call Anna");
    open(record);
    panel->clickButtonEdit();
    // Moves the end to 9:00, the moment the appointment starts, which leaves it no length and
    // makes the save fail. Setting the end to 11:00 later on the same copy is enough to get
    // through, so the refusal must not have discarded the edits.
    panel->currentTask().setDueDate(at(2024, 5, 3, 9));
    panel->currentTask().setStartDate(at(2024, 5, 3, 9));
    panel->clickButtonEdit();
    EXPECT_EQ(alerts.shown().size(), 1);
    EXPECT_TRUE(panel->editing());
    panel->currentTask().setDueDate(at(2024, 5, 3, 11));
    panel->clickButtonEdit();
    EXPECT_FALSE(panel->editing());
    EXPECT_EQ(record->dueDate(), at(2024, 5, 3, 11));
}

TEST_F(TaskDetailPanelTest, ADeletedTaskClosesThePanelAndIsNeverSaved)
{
    ScriptedAlerts alerts;
    // Runs once in preview and once in edit mode. Both times the panel must close, but the alert
    // is due in edit mode alone, where typed changes are lost.
    for (bool editing : {false, true}) {
        SCOPED_TRACE(editing);
        EntityTask *record = appointment("Synced away");
        open(record);
        if (editing) {
            panel->clickButtonEdit();
            panel->currentTask().setTitle("Edited");
        }
        // Made while the record still exists, as the panel's own copy is. It then outlives the
        // record, and that is the state in which a save has to be refused and nothing posted.
        QMTask copy(record);
        store()->deleteRecord(record);
        posted.clear();
        // The services refuse a copy whose record is gone.
        copy.setTitle("Late");
        EXPECT_FALSE(TaskManager::saveTaskTemp(copy, true));
        EXPECT_TRUE(postedNames().isEmpty());
        // Typed changes go with the task: said, never dropped without a word.
        const qsizetype shown = alerts.shown().size();
        if (editing)
            alerts.answer(QStringLiteral("OK"));
        NotificationCenter::defaultCenter().post("iCloudChange");
        QApplication::processEvents();
        EXPECT_TRUE(stack->detailViewControllersArray().empty());
        // The alerts object lives through both rounds, so its list keeps growing and the count is
        // taken relative to the value noted before the notification.
        ASSERT_EQ(alerts.shown().size(), shown + (editing ? 1 : 0));
        // The message names the stored title, "Synced away", and not the "Edited" that was typed
        // into the copy.
        if (editing)
            EXPECT_EQ(alerts.shown().last().title,
                      QString::fromUtf8("\u201cSynced away\u201d was deleted while you were editing it."));
    }
}

// ---------------------------------------------------------------- field rules

TEST_F(TaskDetailPanelTest, TypeChangeClearsDatesAlertsAndRule)
{
    calendar.access = true;
    EntityTask *record = appointment("Call Anna");
    record->setAlert(at(2024, 5, 3, 8));
    record->setSecondAlert(at(2024, 5, 3, 8, 30));
    record->setRepeat("RRULE:FREQ=DAILY");
    open(record);
    panel->clickButtonEdit();
    // All of this happens in the working copy. Afterwards the panel has the shape of the email
    // call case in the fill table: the start row at 0 and the EndDate row titled "Start Date".
    panel->popups().changeType(2);
    QMTask &t = panel->currentTask();
    EXPECT_FALSE(t.startDate().isValid());
    EXPECT_FALSE(t.dueDate().isValid());
    EXPECT_FALSE(t.alert().isValid());
    EXPECT_FALSE(t.secondAlert().isValid());
    EXPECT_TRUE(t.repeat().isEmpty());
    EXPECT_EQ(height(TaskRow::StartDate), 0);
    EXPECT_EQ(panel->rowLabel(TaskRow::EndDate)->text(), "Start Date");
    // With its dates cleared the task needs a new one, so the panel opens the date popover by
    // itself. That comes a little after the change of type, hence a wait of up to 2 seconds
    // instead of a direct check.
    EXPECT_TRUE(
        QTest::qWaitFor([this] { return panel->datePicker(TaskRow::EndDate)->isShowingPopover(); }, 2000));
    // Closes the popover before the test ends, so that it is not left open while the panel is torn
    // down.
    panel->datePicker(TaskRow::EndDate)->hiddenDatePickerPopover();
}

TEST_F(TaskDetailPanelTest, DeleteButtonsClearTheirFields)
{
    auto *acme = store()->create<EntityCompany>();
    acme->setTitle("Acme");
    auto *anna = store()->create<EntityContacts>();
    anna->setFirstName("Anna");
    anna->setLastName("Berg");
    anna->setCompany(acme);
    EntityTask *record = storedTask("Todo", 0, at(2024, 5, 3), at(2024, 5, 3, 23, 59, 59));
    record->setAlert(at(2024, 5, 3, 8));
    record->setSecondAlert(at(2024, 5, 3, 9));
    open(record);
    panel->clickButtonEdit();
    QMTask &t = panel->currentTask();
    // Deleting the first alert moves the second up: the one at 8:00 goes, the one at 9:00 becomes
    // the first, and the second is empty. A second alert without a first would otherwise remain.
    panel->clickButtonDelete(TaskRow::Alert);
    EXPECT_EQ(t.alert(), at(2024, 5, 3, 9));
    EXPECT_FALSE(t.secondAlert().isValid());
    // Deleting the due date takes the start date and the remaining alert with it, so this one
    // click clears all three fields.
    panel->clickButtonDelete(TaskRow::EndDate);
    EXPECT_FALSE(t.dueDate().isValid());
    EXPECT_FALSE(t.startDate().isValid());
    EXPECT_FALSE(t.alert().isValid());
    // A delegate with a company brings it.
    panel->popups().changeDelegate(1);
    // Index 1 is Anna, the one contact, after "None" at 0. Her company was set on the contact and
    // not on the task, so it can only have come along with her.
    EXPECT_EQ(t.delegateToUser(), anna);
    EXPECT_EQ(t.company(), acme);
    EXPECT_EQ(panel->popUp(TaskRow::Company)->title(), "Acme");
    panel->clickButtonDelete(TaskRow::Contacts);
    EXPECT_EQ(t.delegateToUser(), nullptr);
    // Someday hides start and alerts; a new date brings them back.
    t.setDueSomeDay(true);
    // No button was clicked: the flag was set on the copy, and the row heights must follow from
    // that. The panel has to react to changes of its copy, wherever they come from.
    EXPECT_EQ(height(TaskRow::StartDate), 0);
    EXPECT_EQ(height(TaskRow::Alert), 0);
    EXPECT_EQ(panel->previewLabel(TaskRow::EndDate)->text(), "Someday");
    // A real date and Someday exclude each other, so setting the start date must also drop the
    // Someday flag, which opens the start row again.
    t.setStartDate(at(2024, 5, 6));
    EXPECT_FALSE(t.isDueSomeDay());
    EXPECT_EQ(height(TaskRow::StartDate), 40);
}

// ---------------------------------------------------------------- links and invitations

TEST_F(TaskDetailPanelTest, SendEmailOpensTheLinkAsBuilt)
{
    auto *anna = store()->create<EntityContacts>();
    anna->setFirstName("Anna");
    anna->setLastName("Berg");
    // Each address holds a character with a meaning of its own in a mailto link: a question mark
    // starts the query, an ampersand separates its fields and a comma separates recipients. Left
    // unescaped, any of them would break the link.
    for (const char *address : {"a?b@example.org", "c&d@example.org", "e,f@example.org"}) {
        auto *mail = store()->create<EntityEmail>();
        mail->setMail(address);
        mail->setContact(anna);
    }
    EntityTask *record = appointment("Call Anna");
    record->setDelegateToUser(anna);
    open(record);
    // Must exist before the click, as it catches the link in place of the system's mail program.
    UrlRecorder urls;
    panel->clickButtonSendEmail();
    ASSERT_EQ(urls.opened().size(), 1);
    const QUrl url = urls.opened()[0];
    EXPECT_EQ(url.scheme(), "mailto");
    // Three recipients, each one whole.
    const QStringList recipients = url.path(QUrl::FullyEncoded).split(',');
    // The path is split while still fully encoded, where the comma inside the third address is
    // written as %2C. An unescaped one would be a fourth part, and a cut at the question mark
    // would leave fewer.
    ASSERT_EQ(recipients.size(), 3);
    EXPECT_EQ(QUrl::fromPercentEncoding(recipients[0].toUtf8()), "a?b@example.org");
    EXPECT_EQ(QUrl::fromPercentEncoding(recipients[2].toUtf8()), "e,f@example.org");
    EXPECT_EQ(QUrlQuery(url).queryItemValue("subject"), "Quillmate");
    EXPECT_TRUE(QUrlQuery(url).queryItemValue("body", QUrl::FullyDecoded).contains("Call Anna"));
}

TEST_F(TaskDetailPanelTest, InvitationShowsItsOrganizer)
{
    // The system calendar over an event store in memory, "Work" chosen.
    auto events = std::make_shared<InMemoryEventStore>();
    events->sourceList << CalendarSource{"local", "On This Computer", CalendarSource::Kind::Local};
    SystemCalendar work;
    work.identifier = "work";
    work.title = "Work";
    work.allowsContentModifications = false;
    work.sourceIdentifier = "local";
    events->calendarList << work;
    // The lambda keeps its own share of the event store, so events added to the list afterwards
    // are still seen by the calendar that uses it.
    CalendarEvent::setEventStoreFactory([events] { return events; });
    CalendarEvent::installSystemCalendar();
    UserDefaults::standard().setValue("savedChooseCalendars", CalendarEvent::identifierOfCalendar(work));
    // Adds an event with two attendees, of which the one flagged true is the user. The organizer
    // is somebody else, which is what makes the event an invitation to the user.
    auto event = [&](const QString &uid, const EventParticipant &organizer) {
        Event e;
        e.uid = uid;
        e.title = "Meeting";
        e.start = at(2024, 5, 3, 9);
        e.end = at(2024, 5, 3, 10);
        e.calendarIdentifier = e.storedCalendarIdentifier = "work";
        e.attendees << EventParticipant{"me@example.org", "Me", true} << organizer;
        e.organizer = organizer;
        events->eventList << e;
    };
    event("ev-1", {"olga@example.org", "O. Meyer", false});
    event("ev-2", {"boss@example.org", "", false});
    struct Names : SystemContacts {
        // The return type needs its full name: inside this struct, plain Names means the struct
        // itself and hides the type of the base class. An empty result says that the system knows
        // no such person, and the panel then falls back to the address.
        std::optional<SystemContacts::Names> namesOfParticipant(const EventParticipant &p) override
        {
            if (p.address == "olga@example.org")
                return SystemContacts::Names{"Olga", "Meyer"};
            return std::nullopt;
        }
    } names;
    SystemContacts::setShared(&names);

    // This contact gets no mail address, so the panel can match it to the organizer only through
    // the first and last name that the system contacts return.
    auto *olga = store()->create<EntityContacts>();
    olga->setFirstName("Olga");
    olga->setLastName("Meyer");
    int made = 0;
    PanelFactories::contactPanel = [&made](EntityContacts *c) -> DetailPanel * {
        ++made;
        return new ContactPanel(c);
    };
    struct Case {
        const char *event;
        QString shown;
        bool link;
    };
    const Case cases[] = {{"ev-1", "Olga Meyer", true}, {"ev-2", "boss@example.org", false}};
    // The first organizer resolves to a name and to a stored contact, so the row becomes a link;
    // the second resolves to neither and shows the bare address without one.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.event);
        EntityTask *record = appointment("Meeting");
        record->setCalendarID(c.event);
        record->setOptionalBoolean(EntityTask::Attr::allowsContentModifications, false);
        open(record);
        EXPECT_TRUE(panel->hasAttendees());
        EXPECT_EQ(panel->rowLabel(TaskRow::Contacts)->text(), "Invitation from");
        EXPECT_EQ(panel->previewLabel(TaskRow::Contacts)->text(), c.shown);
        EXPECT_EQ(panel->buttonContactPreview()->isVisibleTo(panel), c.link);
        if (c.link) {
            EXPECT_EQ(panel->entityContactOrganizer(), olga);
            panel->clickButtonDelegateToUser();
            EXPECT_EQ(made, 1);
            EXPECT_EQ(stack->detailViewControllersArray().back()->shownRecord(), olga);
            // On top already: a second click does nothing.
            panel->clickButtonDelegateToUser();
            EXPECT_EQ(made, 1);
        }
        stack->removeAllDetail();
    }
    // The shared pointer refers to a local object, so it is cleared before the test returns. The
    // event store factory is emptied for a like reason: later tests must not find this calendar.
    SystemContacts::setShared(nullptr);
    CalendarEvent::setEventStoreFactory({});
    CalendarEvent::reset();
}

TEST_F(TaskDetailPanelTest, LocationFieldAnswersToThePanel)
{
    UserDefaults::standard().setValue("GeoServicesEnabled", false);
    auto *office = store()->create<EntityLocation>();
    office->setTitle("Office");
    auto *home = store()->create<EntityLocation>();
    home->setTitle("Home");
    EntityTask *record = appointment("Visit");
    record->setLocation(home);
    open(record);
    LocationPopup *field = panel->labelLocationContent();
    ASSERT_NE(field, nullptr);
    // The panel is the field's delegate, which is how a location chosen in the popover gets into
    // the panel's working copy.
    EXPECT_EQ(field->delegateLabel(), panel.data());
    EXPECT_EQ(field->location(), home);
    // Preview: the location line under the title, no location row.
    EXPECT_EQ(panel->labelLocationPreview()->text(), "Home");
    EXPECT_TRUE(panel->labelLocationPreview()->isVisibleTo(panel));
    EXPECT_EQ(height(TaskRow::Location), 0);
    // Kept for the end of the test: the title row includes the location line in preview, so
    // without a location it may not be higher than this.
    const double withLocation = height(TaskRow::Title);

    panel->clickButtonEdit();
    EXPECT_EQ(height(TaskRow::Location), 40);
    EXPECT_TRUE(field->isVisibleTo(panel));
    field->showPopover();
    EXPECT_EQ(field->markedLocation(), home);
    field->clickRow(2); // "Office", after "Home" by title
    // Closes the popover and hands the choice over. This is the popover's own Done; the record
    // keeps its old location until the panel's Done is clicked as well.
    field->clickDone();
    EXPECT_EQ(panel->currentTask().location(), office);
    EXPECT_EQ(field->text(), "Office");
    EXPECT_EQ(field->location(), office);
    EXPECT_FALSE(field->isShowingPopover());
    EXPECT_EQ(record->location(), home); // nothing saved before Done
    panel->clickButtonEdit();
    EXPECT_FALSE(panel->editing());
    EXPECT_EQ(record->location(), office);
    EXPECT_EQ(panel->labelLocationPreview()->text(), "Office");

    // The delete button clears the copy, the field and the preview.
    panel->clickButtonEdit();
    panel->clickButtonDelete(TaskRow::Location);
    EXPECT_EQ(panel->currentTask().location(), nullptr);
    EXPECT_EQ(field->location(), nullptr);
    EXPECT_EQ(panel->labelLocationPreview()->text(), "");
    panel->clickButtonEdit();
    EXPECT_EQ(record->location(), nullptr);
    // Checked after Done, back in preview. The line is hidden then and not merely left blank, so
    // it takes no room under the title.
    EXPECT_FALSE(panel->labelLocationPreview()->isVisibleTo(panel));
    EXPECT_LE(height(TaskRow::Title), withLocation);
}

TEST_F(TaskDetailPanelTest, PreviewOpensNoPickerAndShowsNoDeleteButtons)
{
    EntityTask *record = appointment("Call Anna");
    record->setAlert(at(2024, 5, 3, 8));
    open(record);
    QPushButton *alertDelete = panel->deleteButton(TaskRow::Alert);
    QPushButton *projectDelete = panel->deleteButton(TaskRow::Project);
    // Moves the real pointer and also sends a mouse move to the document view, in that view's
    // coordinates, since moving the pointer alone need not deliver an event. The result tells
    // whether the platform has really put the pointer there.
    auto moveOver = [&](QWidget *button) {
        const QPoint global = button->mapToGlobal(button->rect().center());
        QCursor::setPos(global);
        QWidget *under = panel->findChild<QWidget *>("documentView");
        QMouseEvent move(QEvent::MouseMove, under->mapFromGlobal(global), global, Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(under, &move);
        return QCursor::pos() == global;
    };
    // Preview: a click on a date opens nothing, the pointer shows no delete button.
    DatePicker *start = panel->datePicker(TaskRow::StartDate);
    panel->datePickerMouseDown(start);
    EXPECT_FALSE(start->isShowingPopover());
    // The result is ignored here: in preview the button must stay hidden whether or not the
    // pointer could be moved.
    moveOver(alertDelete);
    EXPECT_FALSE(alertDelete->isVisible());

    // Edit mode: only the buttons near the pointer show.
    panel->clickButtonEdit();
    // Where the pointer stays put, nothing can be near it and the checks below would fail for no
    // fault of the panel, so the rest is skipped.
    if (!moveOver(alertDelete))
        GTEST_SKIP() << "the platform does not move the pointer";
    EXPECT_TRUE(alertDelete->isVisible());
    EXPECT_FALSE(projectDelete->isVisible());
    // Back in preview every one is hidden again.
    panel->clickButtonEdit();
    EXPECT_FALSE(alertDelete->isVisible());
}

TEST_F(TaskDetailPanelTest, LinkButtonsOpenFindOrRaiseTheRecordsPanel)
{
    auto *acme = store()->create<EntityCompany>();
    acme->setTitle("Acme");
    auto *anna = store()->create<EntityContacts>();
    anna->setFirstName("Anna");
    anna->setLastName("Berg");
    auto *site = store()->create<EntityProject>();
    site->setTitle("Website");
    EntityTask *record = appointment("Call Anna");
    record->setDelegateToUser(anna);
    record->setCompany(acme);
    record->setProject(site);
    // Counts the panels made, by kind of record. The number must stay at 1 through three clicks on
    // the same link.
    std::map<QString, int> made;
    PanelFactories::contactPanel = [&made](EntityContacts *c) -> DetailPanel * {
        ++made["contact"];
        return new ContactPanel(c);
    };
    PanelFactories::companyPanel = [&made](EntityCompany *c) -> DetailPanel * {
        ++made["company"];
        auto *p = new FakeRecordPanel;
        p->company = c;
        return p;
    };
    PanelFactories::projectPanel = [&made](EntityProject *project) -> DetailPanel * {
        ++made["project"];
        auto *p = new FakeRecordPanel;
        p->project = project;
        return p;
    };
    struct Case {
        const char *kind;
        // A pointer to the panel's click method, so that one loop body can run the same steps for
        // the contact, company and project links.
        void (TaskDetailViewController::*click)();
    };
    const Case cases[] = {{"contact", &TaskDetailViewController::clickButtonDelegateToUser},
                          {"company", &TaskDetailViewController::clickButtonCompany},
                          {"project", &TaskDetailViewController::clickButtonProject}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        open(record);
        TaskDetailViewController *task = panel;
        (task->*c.click)();
        ASSERT_EQ(made[c.kind], 1);
        // The task's panel lies below and the linked one on top, which is where back() finds it.
        ASSERT_EQ(stack->detailViewControllersArray().size(), 2u);
        DetailPanel *linked = stack->detailViewControllersArray().back();
        // On top: nothing happens.
        (task->*c.click)();
        EXPECT_EQ(made[c.kind], 1);
        EXPECT_EQ(stack->detailViewControllersArray().size(), 2u);
        // Lower in the stack: that panel comes to the top again, no new one.
        stack->showDetail(task, &opener);
        // Showing the task's panel again puts it on top and leaves the linked one underneath. The
        // next click must then find that panel by its record and raise it, which the unchanged
        // count and the same pointer confirm.
        QApplication::processEvents();
        ASSERT_EQ(stack->detailViewControllersArray().back(), task);
        (task->*c.click)();
        EXPECT_EQ(made[c.kind], 1);
        EXPECT_EQ(stack->detailViewControllersArray().back(), linked);
        // Empties the stack before the next kind of link, or the size of 2 expected there would
        // not hold.
        stack->removeAllDetail();
        QApplication::processEvents();
    }
}

TEST_F(TaskDetailPanelTest, ReturnInTheTitleStartsALineAndTheRowGrows)
{
    open(appointment("Call"));
    panel->clickButtonEdit();
    const double oneLine = height(TaskRow::Title);
    panel->textFieldTitle()->moveCursor(QTextCursor::End);
    QTest::keyClick(panel->textFieldTitle(), Qt::Key_Return);
    QTest::keyClicks(panel->textFieldTitle(), "Anna");
    // Read from the copy without a click on Done, so each key typed must reach it at once. The
    // line break is part of the title.
    EXPECT_EQ(panel->currentTask().title(), "Call\nAnna");
    EXPECT_TRUE(panel->editing()); // Return saves nothing
    EXPECT_GT(height(TaskRow::Title), oneLine);
}

TEST_F(TaskDetailPanelTest, DoneCopiesTheChosenCalendarsTitleAndColour)
{
    calendar.twoSources();
    calendar.access = true;
    QString work;
    // The identifier is built from the calendar itself, and the same string goes into the list of
    // chosen calendars and into the task, so that the two match.
    for (const SystemCalendar &c : calendar.calendarList)
        if (c.identifier == QLatin1String("work"))
            work = CalendarEvent::identifierOfCalendar(c);
    UserDefaults::standard().setValue("savedChooseCalendars", work);
    EntityTask *record = appointment("Call Anna");
    open(record);
    panel->clickButtonEdit();
    panel->currentTask().setTypeCalendarID(work);
    panel->clickButtonEdit();
    EXPECT_FALSE(panel->editing());
    EXPECT_EQ(record->calendarTitle(), "Work");
    // The calendar's colour parts are kept as fractions of 255, so 30 becomes about 0.118 and 220
    // about 0.863; both replace the 1 that appointment() stored. Red and blue differ, so mixing
    // them up would show.
    EXPECT_NEAR(record->decimal(EntityTask::Attr::colorCalendarR), 30 / 255.0, 1e-6);
    EXPECT_NEAR(record->decimal(EntityTask::Attr::colorCalendarB), 220 / 255.0, 1e-6);
    EXPECT_EQ(panel->labelCalendarPreview()->text(), "Work");
}

// The panel saves as the new-task window does: a task given a repeat rule
// while it has no calendar is refused with its alert and stays in edit
// mode, its Calendar row in view; with a calendar it saves.
TEST_F(TaskDetailPanelTest, DoneRefusesARepeatingTaskWithoutCalendar)
{
    calendar.twoSources();
    calendar.access = true;
    UserDefaults::standard().setValue("savedChooseCalendars", "Work");
    EntityTask *record = appointment("Call Anna");
    open(record);
    panel->clickButtonEdit();
    // The rule is set on the copy while the task has no calendar, which is the combination that
    // Done must refuse.
    panel->currentTask().setRepeat(QStringLiteral("RRULE:FREQ=WEEKLY"));
    ScriptedAlerts alerts;
    alerts.answer(QStringLiteral("OK"));
    panel->clickButtonEdit();
    ASSERT_EQ(alerts.shown().size(), 1);
    EXPECT_EQ(alerts.shown()[0].title, QStringLiteral("A repeating task needs a calendar."));
    EXPECT_TRUE(panel->editing());
    EXPECT_TRUE(record->repeat().isEmpty());
    panel->currentTask().setTypeCalendarID(QStringLiteral("Work"));
    panel->clickButtonEdit();
    // Still one alert in all, so the second Done went through without asking. The rule set before
    // the refusal is saved now, which shows that the copy outlived it.
    EXPECT_EQ(alerts.shown().size(), 1);
    EXPECT_FALSE(panel->editing());
    EXPECT_EQ(record->repeat(), QStringLiteral("RRULE:FREQ=WEEKLY"));
    EXPECT_EQ(record->calendarTitle(), QStringLiteral("Work"));
}
